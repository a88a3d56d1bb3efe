#include "uCoreModul.h"

std::deque<TModulRec> aTvkCore;
std::shared_mutex csTvkCoreSize;

TModulRec::TModulRec() {
    for (auto& c : CntInRun) c = -1;
    for (auto& c : CntInBak) c = -1;
    ReWriBeginDT = 0.0;
}

AnsiString TModulRec::getText(const AnsiString TModulRec::*field) const {
    std::lock_guard g(Lock);
    return this->*field;
}

void TModulRec::setText(AnsiString TModulRec::*field, const AnsiString& value) {
    std::lock_guard g(Lock);
    this->*field = value;
}
