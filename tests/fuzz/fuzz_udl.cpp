// Data-link files: whatever bytes a .udl holds, reading never fails hard, and a record written
// back as an init string reads back the same (the password is never written).
#include "common/uDataLink.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TDataLink link;
    if (!ParseDataLinkText(bytes, link)) return 0;
    TDbConnParams params;
    DataLinkToConnParams(link, link.Password, "/base", params);

    // Line breaks cannot stand in the one-line init string.
    for (QString* v : {&link.Provider, &link.DataSource, &link.InitialCatalog, &link.UserID}) {
        v->remove('\r');
        v->remove('\n');
        *v = v->trimmed();
    }
    if (link.Provider.isEmpty()) return 0;
    TDataLink back;
    if (!ParseDataLinkInitString(DataLinkInitString(link), back)) __builtin_trap();
    if (back.Provider != link.Provider || back.DataSource != link.DataSource ||
        back.InitialCatalog != link.InitialCatalog || back.UserID != link.UserID || !back.Password.isEmpty())
        __builtin_trap();
    return 0;
}
