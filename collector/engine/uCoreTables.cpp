/*
 * Defines the engine's shared tables with the locks that guard them, and the one helper that
 * empties them. CoreTablesClear takes each lock in a block of its own and releases it before the
 * next, so it adds no nesting to the lock order.
 */
#include "uCoreTables.h"

std::recursive_mutex csCfgTables;
std::vector<TActCfgRec> aActCfg;
std::vector<TEvtSttRec> aEvtStt;
std::vector<TAonCfgRec> aAonCfg;
std::vector<TBarMarkRec> aBarMark;

std::recursive_mutex csRunTables;
std::vector<TActWorkRec> aActWork;
std::vector<TWorkInPlaceRec> aWorkInPlace;
std::vector<TAonWorkRec> aAonWork;
std::vector<TSttWorkType> aSttWork;
int32_t ActWorkID = 0;

std::recursive_mutex csHttpGetCli;
std::vector<THttpGetCliRec> aHttpGetCli;

std::mutex csLeBarArr;
std::vector<int32_t> LeBarArr;

std::recursive_mutex csEml;
std::vector<TEmlRec> aEml;

std::vector<AnsiString> InspLiArr;

std::atomic<int32_t> FatalErrCnt{0};

std::vector<std::unique_ptr<ICoreTvkThread>> aTvkThr;

void CoreTablesClear() {
    {
        std::lock_guard g(csCfgTables);
        aActCfg.clear();
        aEvtStt.clear();
        aAonCfg.clear();
        aBarMark.clear();
    }
    {
        std::lock_guard g(csRunTables);
        aActWork.clear();
        aWorkInPlace.clear();
        aAonWork.clear();
        aSttWork.clear();
        // The next run then takes number 1 again.
        ActWorkID = 0;
    }
    {
        std::lock_guard g(csHttpGetCli);
        aHttpGetCli.clear();
    }
    {
        std::lock_guard g(csLeBarArr);
        LeBarArr.clear();
    }
    {
        std::lock_guard g(csEml);
        aEml.clear();
    }
    // InspLiArr has no lock, so this line binds the call to the main thread.
    InspLiArr.clear();
}
