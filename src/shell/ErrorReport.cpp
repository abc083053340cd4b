#include "ErrorReport.h"

#include <cctype>

#include "InOutError.h"

namespace kalvix {

std::string ApplicationTitle(std::string_view executablePath) {
    std::string_view name = executablePath.substr(executablePath.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
    return title;
}

std::string WithFullStop(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text.push_back('.');
    return text;
}

std::string ErrorBoxText(const std::exception& error) {
    if (const auto* io = dynamic_cast<const EInOutError*>(&error))
        return WithFullStop(InOutErrorMessage(io->Code()));
    return WithFullStop(error.what());
}

std::string ErrorLine(std::string_view title, const std::exception& error) {
    std::string line(title);
    line += ": ";
    if (const auto* io = dynamic_cast<const EInOutError*>(&error)) {
        line += io->Path();
        line += ": ";
    }
    line += ErrorBoxText(error);
    return line;
}

}  // namespace kalvix
