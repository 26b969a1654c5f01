/*
 * Keeps one process-wide registry that maps format names to numbers and numbers back to names.
 * Both lookups run under the same mutex, so any thread may register a name or ask for one.
 */
#include "platform/clipboard_format.h"

#include <QString>
#include <map>
#include <mutex>

namespace {

struct TFormatRegistry {
    std::mutex lock;
    std::map<QString, TClipboardFormat> byName; // keyed by the lower-case name
    std::map<TClipboardFormat, std::string> names;
    TClipboardFormat next = 0xC000;
};

TFormatRegistry& Registry() {
    static TFormatRegistry registry;
    return registry;
}

} // namespace

TClipboardFormat RegisterClipboardFormat(const std::string& Name) {
    TFormatRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    // Lower-casing the key makes "GIF Image" and "gif image" the same format; names keeps the
    // spelling used at the first registration.
    const QString key = QString::fromStdString(Name).toLower();
    if (auto found = registry.byName.find(key); found != registry.byName.end())
        return found->second;
    // Numbers are handed out in order of first registration and are never reused.
    const TClipboardFormat format = registry.next++;
    registry.byName[key] = format;
    registry.names[format] = Name;
    return format;
}

std::string ClipboardFormatName(TClipboardFormat Format) {
    TFormatRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    auto found = registry.names.find(Format);
    return found == registry.names.end() ? std::string() : found->second;
}
