/*
 * Splits a debugger tree line's text into name, type and value at the first " = ". It gives lines
 * integer references from 1, based on their position in a vector of pointers.
 */
#include "DapValues.h"

#include "TDebugLine.h"

#include <algorithm>

namespace {

const std::string kOutOfScope = " out of scope";

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

TDapVariable VariableOf(const TDebugLine& line)
{
    const std::string& text = line.Text();
    TDapVariable v;
    // "int count = 3" gives key "int count", so the name is "count", the type is "int" and the
    // value is "3". "[2] = 5" has no space in its key, so the name is "[2]" and the type is empty.
    const auto equals = text.find(" = ");
    if (equals == std::string::npos) {
        // The length test keeps a text that is only " out of scope" from becoming a variable with
        // an empty name.
        if (text.size() > kOutOfScope.size() && text.ends_with(kOutOfScope)) {
            v.name = text.substr(0, text.size() - kOutOfScope.size());
            v.value = "out of scope";
        } else {
            v.name = Trimmed(text);
            v.value = line.Image() == TTypeImage::Object ? "class" : "";
        }
        return v;
    }
    const std::string key = Trimmed(text.substr(0, equals));
    const auto space = key.rfind(' ');
    v.name = space == std::string::npos ? key : key.substr(space + 1);
    v.type = space == std::string::npos ? "" : key.substr(0, space);
    v.value = text.substr(equals + 3);
    // An object or an array shows its type where the window shows the opening button.
    if (v.value.empty()) v.value = v.type.empty() ? (line.Image() == TTypeImage::Array ? "array" : "object") : v.type;
    return v;
}

bool OpensFurther(const TDebugLine& line)
{
    return line.Node() && (line.HasPlaceholder() || !line.Children().empty());
}

int TDapHandles::Of(TDebugLine& line)
{
    // A linear search by pointer, so the same line always gets back the reference it was first
    // given.
    const auto found = std::find(lines.begin(), lines.end(), &line);
    if (found != lines.end()) return static_cast<int>(found - lines.begin()) + 1;
    lines.push_back(&line);
    return static_cast<int>(lines.size());
}

TDebugLine* TDapHandles::At(long long reference) const
{
    if (reference < 1 || reference > static_cast<long long>(lines.size())) return nullptr;
    return lines[static_cast<std::size_t>(reference - 1)];
}
