#pragma once

#include <QString>

// Shows a modal "Error" box with the message and the icon once control is
// back in the event loop, never from inside the caller: a refusal can come
// from a slot reached from frame delivery or a timer tick, and a nested
// event loop there would stall the decoder. While a box with the same
// message waits or is open, a repeat is dropped, so a refusal that is
// retried on every live sample shows one box.
void showErrorBoxQueued(const QString &message, const QString &iconPath);
