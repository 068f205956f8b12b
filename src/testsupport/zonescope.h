#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace tavelin::testsupport {

// Sets the time zone (the TZ variable) for one test and restores the one before.
class ZoneScope {
public:
    explicit ZoneScope(const char *zone)
    {
        if (const char *old = std::getenv("TZ"))
            m_old = old, m_had = true;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope()
    {
        if (m_had)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    std::string m_old;
    bool m_had = false;
};

} // namespace tavelin::testsupport
