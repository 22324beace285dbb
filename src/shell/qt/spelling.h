// Spell checking in the pages' text fields, with a dictionary built beside the program
// (qtwebengine_dictionaries/, see cmake/dictionaries.cmake).
#pragma once

#include <string>

class QWebEngineProfile;

namespace ordovan::shell::qt {

// Checks every page of the profile with the dictionary `language` ("fr-FR"); nothing when empty.
void enable_spelling(QWebEngineProfile& profile, const std::string& language);

}  // namespace ordovan::shell::qt
