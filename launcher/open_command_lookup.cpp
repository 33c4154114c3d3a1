/*
 * Queries wxWidgets' MIME types manager with the placeholder as file name, and gives each step
 * that finds nothing its own opener_problem, so the message can say what is missing.
 */
#include "launcher/open_command_lookup.h"

#include <memory>
#include <wx/mimetype.h>

namespace hvx::launcher {

open_command_lookup look_up_open_command(const std::string& extension) {
    if (extension.empty())
        return {opener_problem::no_extension, {}};
    // The manager returns a new object that the caller must delete, or null for an unknown
    // extension.
    std::unique_ptr<wxFileType> file_type(
        wxTheMimeTypesManager->GetFileTypeFromExtension(wxString::FromUTF8(extension)));
    if (!file_type)
        return {opener_problem::no_file_type, {}};
    wxString mime_type;
    file_type->GetMimeType(&mime_type);
    wxString command;
    wxFileType::MessageParameters parameters(wxString::FromUTF8(PACKAGE_PATH_PLACEHOLDER.data(),
                                                                PACKAGE_PATH_PLACEHOLDER.size()),
                                             mime_type);
    if (!file_type->GetOpenCommand(&command, parameters) || command.empty())
        return {opener_problem::no_open_command, {}};
    return {opener_problem::none, command.utf8_string()};
}

}  // namespace hvx::launcher
