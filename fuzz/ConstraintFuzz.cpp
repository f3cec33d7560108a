// Constraint text: what parses must write back to text that parses to the same constraint.

#include "FuzzSupport.h"
#include "catalogue/BlockKit.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    auto constraint = BlockKit::ParseConstraint(std::string(Fuzz::Bytes(data, size)), error);
    if (!constraint)
        return 0;
    std::string text = BlockKit::ToText(*constraint);
    auto again = BlockKit::ParseConstraint(text, error);
    if (!again || again->RelativeY != constraint->RelativeY || again->Direction != constraint->Direction ||
        again->Mode != constraint->Mode || again->Connector != constraint->Connector ||
        BlockKit::ToText(*again) != text)
        std::abort();
    return 0;
}
