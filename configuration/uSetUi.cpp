/*
 * Passes window requests to the installed object, or to a silent default otherwise.
 */
#include "configuration/uSetUi.h"

namespace {
ISetWindow silentWindow;
ISetWindow* installed = nullptr;
}  // namespace

ISetWindow& SetWindow() { return installed ? *installed : silentWindow; }

void InstallSetWindow(ISetWindow* window) { installed = window; }
