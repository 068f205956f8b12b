#pragma once

#include "translation.h"

#include <cstdlib>
#include <string>

namespace tavelin::i18n {

// For tests: from now on texts are translated into `language` ("ru"; "" for the English
// originals) from the catalogues under `folder`, as for a reader whose locale asks for it.
// PROJECT_LOCALEDIR is the project's compiled catalogue in the build tree.
inline void UseLanguage(const char *language, const char *folder = PROJECT_LOCALEDIR)
{
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LANGUAGE", language, 1);
    setenv(kLocaleFolderVariable, folder, 1);
    StartTranslations(); // binds the catalogue again, which drops what gettext had looked up
}

// A language for the length of a scope; English originals after it.
class LanguageScope {
public:
    explicit LanguageScope(const char *language, const char *folder = PROJECT_LOCALEDIR)
    {
        UseLanguage(language, folder);
    }
    ~LanguageScope() { UseLanguage("", PROJECT_LOCALEDIR); }
    LanguageScope(const LanguageScope &) = delete;
    LanguageScope &operator=(const LanguageScope &) = delete;
};

} // namespace tavelin::i18n
