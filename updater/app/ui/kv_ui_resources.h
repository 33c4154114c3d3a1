#pragma once
// Window-side access to the resources: pictures by id and message-box texts.

#include <wx/bitmap.h>
#include <wx/string.h>

#include <string>

namespace hvx::updater {

class CKvResource;
class ResourceModule;

// A picture of type "BITMAP" or "ICON" (PNG data); invalid when missing.
wxBitmap LoadResourceBitmap(const ResourceModule& module, const char* type, unsigned id);
inline wxString ToWx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
// A message-box button or caption text (ids 4000 to 4020); when it cannot
// be loaded a plain box says "failed to load string".
wxString LoadUiString(CKvResource& resource, int id);

}  // namespace hvx::updater
