// Error and warning reports of the library. Processing continues when the
// call returns; a fatal report ends the program unless the installed handler
// absorbs it.
#pragma once

#include "zqxrays/binding/support/Types.hh"

#include <sstream>

void ZqException(const char* origin, const char* code, ZqExceptionSeverity severity,
                 const char* description);
void ZqException(const char* origin, const char* code, ZqExceptionSeverity severity,
                 const ZqString& description);
// The string-stream form: the stream's text followed by a further comment.
void ZqException(const char* origin, const char* code, ZqExceptionSeverity severity,
                 std::ostringstream& description, const ZqString& comments);
// Name of a severity as printed in reports ("FatalException", ..., "JustWarning").
const char* ZqSeverityName(ZqExceptionSeverity severity);
