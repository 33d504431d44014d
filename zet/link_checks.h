// The checks of a document's links after the parse: local links against the
// file system, remote links handed to the URL checkers.
#pragma once

#include "zet/machine.h"

void check_document_links(Parser *p);
