#pragma once
// The end of a report run and the automatic export with its e-mail. Filled with the automatic
// export; until then a finished run shows nothing.

// Message $0408 of the main window: a report run went through all its days.
void MsgAutoExport();
