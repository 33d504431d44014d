// The likely mistakes a strict parse reports once the whole document is
// read: a header never closed, date values that are no real dates, output
// paths that give no page, footnotes and anchors referred to but never
// written or written twice. Each is a warning at the line and column of
// the mistake. (An unknown header key is reported where the line is read,
// zet/blocks.cpp.) Only a parse with warn_mistakes runs these checks.
#pragma once

#include "zet/machine.h"

void report_mistakes(Parser *p);
