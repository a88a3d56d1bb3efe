#pragma once
// A report document turned into what a browser shows: its stylesheet applied (the one its
// xml-stylesheet instruction names, from the document's own folder), the HTML for the report
// window and the table read back from the result as rows of cell texts. The stylesheets are
// generated from names and language texts the user typed, so the transform may read only files
// of the report's folder and may write nothing and reach no network.
#include <QByteArray>
#include <QString>

#include <vector>

using TReportRows = std::vector<std::vector<QString>>;

struct TReportResult {
    bool Ok = false;
    QString Error;      // why the transform failed, for the alert
    QString Html;       // the page for a rich-text view
    QString Text;       // the text of the result (what a text-only stylesheet produced)
    TReportRows Rows;   // the first table: rows of cells, each cell's text as a browser shows it
};

// The document with its own stylesheet.
TReportResult ReportTransform(const QString& xmlPath);
// The document with the stylesheet given (the CSV stylesheets).
TReportResult ReportTransformWith(const QString& xmlPath, const QString& xslPath);
