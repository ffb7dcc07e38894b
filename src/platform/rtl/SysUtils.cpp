/*
 * Defines the runtime exceptions' fixed messages and a Format with a single placeholder; a pattern
 * without "%s" comes back unchanged.
 */
#include "SysUtils.h"

#include <utility>

Exception::Exception(String Message) : FMessage(std::move(Message)) {}

EOutOfMemory::EOutOfMemory() : Exception("Out of memory") {}

EInvalidCast::EInvalidCast() : Exception("Invalid class typecast") {}

String Format(const String& Pattern, const String& Argument)
{
    String result = Pattern;
    const auto at = result.find("%s");
    if (at != String::npos)
        result.replace(at, 2, Argument);
    return result;
}
