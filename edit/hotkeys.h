#pragma once

#include "document/document.h"
#include "edit/hotspot.h"

#include <QString>

namespace edit {

// Applies a one-key shortcut at the hotspot's atom (when set) or bond; the hotspot the next key acts on, both
// indices negative when the key does not apply there or the hotspot names nothing (the drawing then
// unchanged).
Hotspot hotkey(Document& doc, Hotspot spot, const QString& key);

} // namespace edit
