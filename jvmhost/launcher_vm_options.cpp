#include "jvmhost/launcher_vm_options.h"

#include <cstdlib>

#include "jvmhost/jvm_library_lookup.h"

namespace jvmhost {

namespace {

constexpr const char* kSection = "webserver";

// The longest leading part of `text` that forms a decimal number, as the C
// library reads one; 0 when there is none.
double leadingNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    return end == begin ? 0.0 : value;
}

}  // namespace

std::string maximumHeapText(LauncherSettings& settings, std::uint64_t physicalMegabytes) {
    if (physicalMegabytes < 96) return settings.getValueOr(kSection, "memoryMaxMin", "96");
    if (physicalMegabytes > 256) return settings.getValueOr(kSection, "memoryMaxMax", "256");
    double share = leadingNumber(settings.getValueOr(kSection, "memoryMaxKoef", "0.7"));
    if (!(share >= 0.01)) share = 0.7;
    const double product = share * static_cast<double>(physicalMegabytes);
    // Cut towards zero; a share so large that the product leaves the integers still yields a number.
    if (product >= 9.0e18) return "9000000000000000000";
    return std::to_string(static_cast<long long>(product));
}

std::vector<std::string> launcherVmOptions(LauncherSettings& settings, const std::string& classPath,
                                           std::uint64_t physicalMegabytes, logging::Logger& log) {
    std::vector<std::string> options;
    options.push_back("-Xms" + settings.getValueOr(kSection, "memoryMin", "64") + "m");
    settings.getValueOr(kSection, "memoryMax", "150");  // read as always; the sizing does not use it
    options.push_back("-Xmx" + maximumHeapText(settings, physicalMegabytes) + "m");

    const std::string additional = settings.getValueOr(kSection, "options", "");
    std::size_t at = 0;
    while (at < additional.size()) {
        const std::size_t end = additional.find(' ', at);
        const std::string word = additional.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!word.empty()) {
            log.logf("  Additional option:%s", word.c_str());
            options.push_back(word);
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }

    options.push_back("-Djava.class.path=" + classPath);
    for (const auto& [key, value] : settings.getSection("properties")) {
        options.push_back("-D" + key + (value.empty() ? std::string() : "=" + value));
    }
    return options;
}

}  // namespace jvmhost

namespace jvmhost {

namespace {

// Megabytes of "-Xms<n>m" / "-Xmx<n>m" written as plain digits; -1 otherwise.
long long heapMegabytes(const std::string& option, const char* prefix) {
    if (option.rfind(prefix, 0) != 0 || option.size() < 6 || option.back() != 'm') return -1;
    const std::string digits = option.substr(4, option.size() - 5);
    if (digits.empty() || digits.size() > 12 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoll(digits);
}

}  // namespace

bool heapSizesConsistent(const std::vector<std::string>& options) {
    long long initial = -1;
    long long maximum = -1;
    for (const std::string& option : options) {
        if (const long long value = heapMegabytes(option, "-Xms"); value >= 0) initial = value;
        if (const long long value = heapMegabytes(option, "-Xmx"); value >= 0) maximum = value;
    }
    return initial < 0 || maximum < 0 || initial <= maximum;
}

std::string launcherJvmLibrary(LauncherSettings& settings, const std::string& programDirectory) {
    const std::string configured = settings.getValue("webserver", "jre_path");
    if (!configured.empty()) {
        // A configured runtime is used or nothing: the registry is not asked.
        const std::string path = programDirectory + configured;
        return path.size() > kMaxLibraryPath ? std::string() : path;
    }
    return findJvmLibrary().value_or(std::string());
}

}  // namespace jvmhost
