#pragma once
// The start window: "Tarvex - Start ...", the step and a detail below it. Shown from the start
// of the program until the first refresh of the day lists; always on top, centred.
#include <QWidget>

class QLabel;

class TAppMonStart : public QWidget {
    Q_OBJECT
public:
    explicit TAppMonStart(QWidget* parent = nullptr);
    void Texts(const QString& lbl2, const QString& lbl3);
    void Line3(const QString& lbl3);
    void ShowCentred();
    QString Lbl2() const;
    QString Lbl3() const;

private:
    QLabel* lbl2_;
    QLabel* lbl3_;
};
