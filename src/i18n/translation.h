#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tavelin::i18n {

// The catalogue every text of the teacher's side is translated in, and the folder its compiled
// translations are installed under; the environment variable names another folder (the build
// tree, for the tests and for scripts/run).
inline constexpr const char *kDomain = "tavelin";
inline constexpr const char *kLocaleFolderVariable = "TAVELIN_LOCALEDIR";

// Takes the reader's language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) and
// opens the catalogue. Only the messages and the character type follow the locale: numbers and
// dates keep the form that the files, tables and tests rely on. A Russian LANG on a system where
// that locale was never generated still gives Russian messages. Call once, before any output.
void StartTranslations();

// The language of the catalogue in use, as its header names it ("ru"), or "en" for the English
// originals: for a page's lang attribute, and for texts that come in two fixed wordings.
std::string Language();

// The text in the reader's language: the catalogue's translation, else the text itself. UTF-8
// whatever the locale's character set, like everything else the tools write.
const char *Tr(const char *text);

// The text for a count in the form the reader's language takes for n ("1 вопрос", "2 вопроса",
// "5 вопросов"), with "%n" replaced by n.
std::string Trn(const char *one, const char *many, unsigned long long n);

// Marks a text for the catalogue where it is defined, as a constant; Tr translates it where it
// is shown.
constexpr const char *N_(const char *text)
{
    return text;
}

// One argument of Format, as text.
class FormatArg {
public:
    FormatArg(std::string_view text) : m_text(text) {}
    FormatArg(const char *text) : m_text(text) {}
    FormatArg(const std::string &text) : m_text(text) {}
    template<std::integral Number>
    requires(!std::same_as<Number, char> && !std::same_as<Number, bool>) FormatArg(Number number)
        : m_text(std::to_string(number))
    {}

    const std::string &text() const { return m_text; }

private:
    std::string m_text;
};

// The text with "%1" to "%9" replaced by the arguments, in one pass, so that an argument's own
// "%1" stays as it is. Placeholders rather than pieces put together, so that a translation can
// order the sentence as its language does. A "%" not followed by a digit is kept.
std::string FormatArgs(std::string_view text, std::initializer_list<FormatArg> args);

template<typename... Args> std::string Format(std::string_view text, const Args &...args)
{
    return FormatArgs(text, {FormatArg(args)...});
}

} // namespace tavelin::i18n
