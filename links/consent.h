// The video service's consent form, posted once when the URL checks start.
// Its answer's cookies stay in the run's cookie store, and whether any answer
// arrived tells if the network is reachable.
//
// ZET_CONSENT_URL replaces the endpoint (tests, private networks).
#pragma once

#include "links/http_client.h"

#define CONSENT_DEFAULT_ENDPOINT "https://consent.youtube.com/save"

String consent_endpoint(void);
// Fields joined by "&", the continue address percent-encoded.
String consent_form_body(Arena *arena);
// Header lines joined by CR LF, the first one a Host line that is not sent.
String consent_header_block(Arena *arena, String endpoint);
String percent_encode(Arena *arena, String text);
RequestResult consent_request(Arena *arena);
