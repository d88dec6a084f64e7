#pragma once

#include <QImage>

// The column picture the board shows when pages/pennor.jpg is missing: a grey panel
// with a red frame, bands for the clock, the headers and the five rows, and an arrow
// in each row band between the number and the counter.
QImage builtInColumnPicture();
