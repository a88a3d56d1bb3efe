#include "reporting/views/uTemplates.h"

#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uTemplate.h"

bool cbbSablonyClickFunc3(char mode, const QString& name) {
    // The chart part belongs to the report window, which is not built yet.
    if (mode != 'F' && mode != 'X') return false;
    return TemplateApplyFilter(name) && !aTvk_RowNdx.empty();
}
