#pragma once

// Options of the benchmark programs, given as "--name value" pairs. A missing
// or malformed option ends the program with a message: these programs are run
// by the harness, never by hand in production.

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

namespace jrx::bench {

class Args {
public:
    Args(int argc, char** argv)
    {
        for (int i = 1; i + 1 < argc; i += 2) {
            std::string name = argv[i];
            if (name.rfind("--", 0) != 0)
                fail("expected an option, got " + name);
            m_values[name.substr(2)] = argv[i + 1];
        }
        if (argc % 2 == 0)
            fail(std::string("option without a value: ") + argv[argc - 1]);
    }

    std::string text(const std::string& name) const
    {
        auto found = m_values.find(name);
        if (found == m_values.end())
            fail("missing option --" + name);
        return found->second;
    }

    int integer(const std::string& name) const { return std::stoi(text(name)); }
    double number(const std::string& name) const { return std::stod(text(name)); }

    [[noreturn]] static void fail(const std::string& message)
    {
        std::cerr << "bench: " << message << '\n';
        std::exit(2);
    }

private:
    std::map<std::string, std::string> m_values;
};

} // namespace jrx::bench
