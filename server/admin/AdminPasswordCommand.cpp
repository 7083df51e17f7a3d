/*
 * Reads a new console password, hashes it and hands the hash to the password file.
 * runAdminPasswordCommand asks twice on a terminal and takes one line from other input; both ways
 * go through readPasswordLine. The length check, the hashing and the writing follow in that order,
 * so a refusal before the write leaves the stored hash as it was.
 */
#include "AdminPasswordCommand.h"

#include <cerrno>

#include <termios.h>
#include <unistd.h>

#include <sodium.h>

#include "PasswordFile.h"
#include "PasswordHash.h"

namespace lumetta::server::admin {

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9, of which C3
// counts and A9 does not, so it is one character.
size_t characters(const std::string& utf8)
{
    size_t n = 0;
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Typed on the terminal with its echo off, and the echo put back whatever happens.
std::optional<std::string> askOnTerminal(int input, const char* prompt, std::ostream& messages)
{
    messages << prompt << std::flush;
    termios saved {};
    const bool quiet = ::tcgetattr(input, &saved) == 0;
    if (quiet) {
        // ECHONL still shows the line break, so the next message starts on a line of its own;
        // TCSAFLUSH also drops input typed before the switch.
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        silent.c_lflag |= ECHONL;
        ::tcsetattr(input, TCSAFLUSH, &silent);
    }
    auto line = readPasswordLine(input);
    if (quiet)
        ::tcsetattr(input, TCSAFLUSH, &saved);
    return line;
}

void wipe(std::string& secret)
{
    if (!secret.empty())
        sodium_memzero(secret.data(), secret.size());
}

} // namespace

std::optional<std::string> readPasswordLine(int input)
{
    std::string line;
    char c = 0;
    for (;;) {
        ssize_t got = ::read(input, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        // Input that ends without a line break still counts as a line once it has bytes.
        if (got <= 0) {
            if (line.empty()) {
                return std::nullopt;
            }
            break;
        }
        if (c == '\n')
            break;
        // Lets the line reach kMaxPasswordBytes + 1, which leaves room for the '\r' dropped below:
        // a password of the full length ending in "\r\n" passes. Without a '\r' hashPassword
        // refuses the extra byte later.
        if (line.size() > kMaxPasswordBytes) {
            wipe(line);
            return std::nullopt;
        }
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

int runAdminPasswordCommand(const std::string& passwordFile, int input, std::ostream& messages)
{
    std::optional<std::string> password;
    if (::isatty(input)) {
        password = askOnTerminal(input, "New console password: ", messages);
        // An end of input at the first prompt skips the second and falls through to the message
        // for no password.
        auto again = password ? askOnTerminal(input, "The same again: ", messages) : std::nullopt;
        if (password && (!again || *again != *password)) {
            messages << "lumetta-server: the two passwords differ; nothing changed\n";
            wipe(*password);
            if (again)
                wipe(*again);
            return 1;
        }
        if (again)
            wipe(*again);
    } else {
        password = readPasswordLine(input);
    }
    if (!password) {
        messages << "lumetta-server: no password read (at most " << kMaxPasswordBytes
                 << " bytes, on the terminal or the first line of stdin); nothing changed\n";
        return 1;
    }
    if (characters(*password) < kMinPasswordChars) {
        messages << "lumetta-server: the console password needs at least " << kMinPasswordChars
                 << " characters; nothing changed\n";
        wipe(*password);
        return 1;
    }
    auto hash = hashPassword(*password);
    // Wiped before the result is looked at, so both outcomes are covered.
    wipe(*password);
    if (!hash) {
        messages << "lumetta-server: the password could not be hashed (out of memory?); nothing changed\n";
        return 1;
    }
    std::string error;
    if (!writePasswordFile(passwordFile, *hash, &error)) {
        messages << "lumetta-server: " << error << "\n";
        return 1;
    }
    messages << "lumetta-server: console password set in " << passwordFile << "\n";
    return 0;
}

} // namespace lumetta::server::admin
