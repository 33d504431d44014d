// URL pieces and HTTP status lines, as text: the document parser, tag
// validation, page addresses and the URL checks all read URLs this way.
#pragma once

#include "foundation/strings.h"

// The pieces of a URL; each views into the URL text (no copy).
struct UrlParts {
  String port_text;  // after the ":" that ends the host, up to the next "/"
  String host;       // from the end of the scheme to the first ":" or "/"
  String scheme;     // from the start through the first "://", included
  String path;       // from the first "/" after the scheme, "/" included
};

struct StatusLine {
  u32 status_code;  // 0 when there is no head
  String version;   // after "HTTP/" up to the first space
  String rest;      // everything after the first CR LF
};

// A trailing "/" or "\" is ignored.
UrlParts url_parts(String url);
// True when scheme and host are both non-empty and the host holds a ".".
bool url_is_remote(UrlParts parts);
// Same port text, host, scheme and path, byte for byte, once a leading
// "www." (and anything before it) is dropped from each host.
bool url_same_target(UrlParts a, UrlParts b);

StatusLine parse_status_line(String head);
// 1 to 5 for 100 to 599, else 0.
u32 status_class(u32 status_code);
