#pragma once

#include <QString>
#include <cstdint>

// Texts for the numeric status codes the ergometer reports: the result of a
// file-transfer session and the steps of its bootloaders. Unknown codes give
// "SC_DBG: String not defined!".
QString fileTransferStatusText(uint16_t code);
QString bootloaderStatusText(uint16_t code);
