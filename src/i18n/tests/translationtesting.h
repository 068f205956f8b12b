#pragma once

#include "translation.h"

#include <cstdlib>

namespace tavelin::i18n {

// Russian from the tests' own catalogue, as a reader whose locale asks for it gets it.
inline void StartInRussian()
{
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LANGUAGE", "ru", 1);
    setenv(kLocaleFolderVariable, TEST_LOCALEDIR, 1);
    StartTranslations();
}

} // namespace tavelin::i18n
