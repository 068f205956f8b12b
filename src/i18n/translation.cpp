#include "translation.h"

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tavelin::i18n {
namespace {

// The language a locale name such as "ru_RU.UTF-8" or "ru_RU@euro" asks for: "ru_RU".
std::string LanguageOf(const char *locale)
{
    std::string name = locale ? locale : "";
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX")
        return {};
    return name;
}

// The first of the variables that set the messages' locale, as POSIX orders them.
const char *MessagesLocaleVariable()
{
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return nullptr;
}

} // namespace

void StartTranslations()
{
    // Not LC_ALL: a Russian LC_NUMERIC would write 8,5 where the tables ask for 8.5.
    // Without the character type of UTF-8, the C library would spell its own messages (strerror)
    // in Latin letters.
    if (!std::setlocale(LC_CTYPE, ""))
        std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!std::setlocale(LC_MESSAGES, "")) {
        // The locale the environment names is not generated on this system. The C locale with
        // UTF-8 is always there, and there the catalogues still follow LANGUAGE: name the
        // language the environment asked for, unless LANGUAGE already does.
        std::setlocale(LC_MESSAGES, "C.UTF-8");
        const char *language = std::getenv("LANGUAGE");
        const std::string wanted = LanguageOf(MessagesLocaleVariable());
        if ((!language || !*language) && !wanted.empty())
            setenv("LANGUAGE", wanted.c_str(), 1);
    }
    const char *folder = std::getenv(kLocaleFolderVariable);
    bindtextdomain(kDomain, folder && *folder ? folder : TAVELIN_LOCALEDIR);
    bind_textdomain_codeset(kDomain, "UTF-8");
    textdomain(kDomain);
}

std::string Language()
{
    // The header is the translation of the empty text.
    constexpr std::string_view kField = "Language: ";
    const std::string_view header = dgettext(kDomain, "");
    for (std::size_t from = 0; from < header.size();) {
        const std::size_t end = std::min(header.find('\n', from), header.size());
        const std::string_view line = header.substr(from, end - from);
        if (line.starts_with(kField)) {
            const std::string_view language = line.substr(kField.size());
            return std::string(language.substr(0, language.find_first_of("_@")));
        }
        from = end + 1;
    }
    return "en";
}

const char *Tr(const char *text)
{
    return dgettext(kDomain, text);
}

std::string Trn(const char *one, const char *many, unsigned long long n)
{
    const std::string form = dngettext(kDomain, one, many, static_cast<unsigned long>(n));
    const std::string number = std::to_string(n);
    std::string out;
    out.reserve(form.size() + number.size());
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] == '%' && i + 1 < form.size() && form[i + 1] == 'n') {
            out += number;
            ++i;
        } else {
            out += form[i];
        }
    }
    return out;
}

std::string FormatArgs(std::string_view text, std::initializer_list<FormatArg> args)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '%' && next >= '1' && next <= '9') {
            const std::size_t index = static_cast<std::size_t>(next - '1');
            if (index < args.size()) {
                out += (args.begin() + index)->text();
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace tavelin::i18n
