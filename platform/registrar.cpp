/*
 * Applies a registration script to the registry, or undoes it. tokenize splits the script into
 * words and quoted texts; ScriptParser builds from them a tree of ScriptRoot hives holding
 * ScriptKey keys with values and subkeys, replacing %NAME% markers from the Registrar's table as
 * each text is read. Only once the whole script has parsed does runScript walk the tree, calling
 * registerKey or unregisterKey for each top key. Registering creates keys and sets values
 * top-down; unregistering works bottom-up, deleting a key's values and then the key only when no
 * subkeys are left.
 */
#include "platform/registrar.h"

#include "platform/registry.h"
#include "platform/registrystore.h"

#include <optional>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

// NoRemove keeps the key on unregistering, though its subkeys are still walked; ForceRemove
// deletes the key's whole tree before registering and on unregistering.
enum class KeyMode { Plain, NoRemove, ForceRemove };

struct ScriptValue {
    DWORD type = REG_SZ;
    // Bytes exactly as RegSetValueExA takes them: a string with its terminating NUL, or the
    // DWORD's four bytes in host order.
    std::vector<BYTE> data;
};

struct ScriptKey {
    KeyMode mode = KeyMode::Plain;
    std::string name;
    std::optional<ScriptValue> defaultValue;
    // In script order; a name given twice is set twice, the later value winning.
    std::vector<std::pair<std::string, ScriptValue>> values;
    std::vector<ScriptKey> subkeys;
};

struct ScriptRoot {
    HKEY hive = nullptr;
    std::vector<ScriptKey> keys;
};

// --- Reading the script ------------------------------------------------------

struct Token {
    std::string text;
    // A quoted token is never a keyword, so a name such as '{' or 'val' can be written quoted.
    bool quoted = false;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Words end at white space; a quoted text runs to its closing quote, with ''
// standing for one quote.
bool tokenize(const std::string& script, std::vector<Token>& tokens)
{
    // "'it''s' x" gives two tokens: it's (quoted) and x. An unclosed quote fails the whole script.
    for (size_t i = 0; i < script.size();) {
        if (isSpace(script[i])) {
            ++i;
            continue;
        }
        Token token;
        if (script[i] == '\'') {
            token.quoted = true;
            for (++i;; ++i) {
                if (i == script.size())
                    return false;
                if (script[i] == '\'') {
                    if (i + 1 < script.size() && script[i + 1] == '\'')
                        ++i;
                    else
                        break;
                }
                token.text += script[i];
            }
            // Steps over the closing quote.
            ++i;
        } else {
            while (i < script.size() && !isSpace(script[i]))
                token.text += script[i++];
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

HKEY rootHive(const std::string& name)
{
    // Matched in any letter case; an unknown name gives nullptr, which parseRoot refuses.
    const std::pair<const char*, HKEY> roots[] = {
        {"HKCR", HKEY_CLASSES_ROOT},  {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {"HKCU", HKEY_CURRENT_USER},  {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKLM", HKEY_LOCAL_MACHINE}, {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    };
    for (const auto& [text, hive] : roots)
        if (strcasecmp(name.c_str(), text) == 0)
            return hive;
    return nullptr;
}

bool parseNumber(const std::string& text, DWORD& value)
{
    // "0x" alone is read as decimal and fails on the x; "0x1F" gives 31, "12" gives 12, and a sign
    // or space fails.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const size_t start = hex ? 2 : 0;
    if (text.size() == start)
        return false;
    uint64_t number = 0;
    for (size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : -1;
        if (hex && digit < 0 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            digit = (c | 0x20) - 'a' + 10;
        if (digit < 0)
            return false;
        number = number * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Checked after every digit, so the value is at most UINT32_MAX before the next multiply
        // and the 64-bit sum cannot overflow.
        if (number > UINT32_MAX)
            return false;
    }
    value = static_cast<DWORD>(number);
    return true;
}

class ScriptParser {
public:
    ScriptParser(const std::vector<Token>& tokens, const std::map<std::string, std::string>& replacements)
        : tokens_(tokens), replacements_(replacements)
    {
    }

    bool parse(std::vector<ScriptRoot>& roots)
    {
        // Each root is appended before it is parsed; on failure the partly filled list is dropped
        // by runScript unused.
        while (next_ < tokens_.size())
            if (!parseRoot(roots.emplace_back()))
                return false;
        return true;
    }

private:
    // An unquoted word of the script's own syntax, in any letter case.
    bool isWord(const char* word) const
    {
        return next_ < tokens_.size() && !tokens_[next_].quoted && strcasecmp(tokens_[next_].text.c_str(), word) == 0;
    }
    bool take(const char* word)
    {
        if (!isWord(word))
            return false;
        ++next_;
        return true;
    }

    bool parseRoot(ScriptRoot& root)
    {
        // A NoRemove before a hive is accepted and has no effect.
        take("NoRemove");
        if (next_ == tokens_.size() || tokens_[next_].quoted)
            return false;
        root.hive = rootHive(tokens_[next_++].text);
        ScriptKey body;
        // A hive's body may hold only keys: a val there fails the script.
        if (!root.hive || !parseBody(body, 0) || !body.values.empty())
            return false;
        root.keys = std::move(body.subkeys);
        return true;
    }

    bool parseBody(ScriptKey& key, size_t depth)
    {
        if (!take("{"))
            return false;
        while (!take("}")) {
            if (next_ == tokens_.size())
                return false;
            if (take("val")) {
                auto& [name, value] = key.values.emplace_back();
                if (!parseText(name) || name.size() > REGISTRY_MAX_VALUE_NAME || !take("=") || !parseValue(value))
                    return false;
            } else if (depth == REGISTRY_MAX_DEPTH || !parseKey(key.subkeys.emplace_back(), depth + 1)) {
                return false;
            }
        }
        return true;
    }

    bool parseKey(ScriptKey& key, size_t depth)
    {
        if (take("NoRemove"))
            key.mode = KeyMode::NoRemove;
        else if (take("ForceRemove"))
            key.mode = KeyMode::ForceRemove;
        // A name without backslashes keeps each ScriptKey to one level of the registry.
        if (!parseText(key.name) || key.name.empty() || key.name.size() > REGISTRY_MAX_KEY_NAME ||
            key.name.find('\\') != std::string::npos)
            return false;
        if (take("=") && !parseValue(key.defaultValue.emplace()))
            return false;
        // A key may stand without a body, as "Name = s 'text'" or a bare "Name".
        return !isWord("{") || parseBody(key, depth);
    }

    bool parseValue(ScriptValue& value)
    {
        std::string text;
        // "s 'ab'" gives REG_SZ with the bytes a, b, 0.
        if (take("s")) {
            if (!parseText(text))
                return false;
            value.type = REG_SZ;
            value.data.assign(text.begin(), text.end());
            value.data.push_back(0);
            return true;
        }
        // The number is itself a text, so "d '0x10'" gives 16, and %NAME% replacements apply to
        // it.
        DWORD number = 0;
        if (!take("d") || !parseText(text) || !parseNumber(text, number))
            return false;
        value.type = REG_DWORD;
        value.data.assign(reinterpret_cast<const BYTE*>(&number), reinterpret_cast<const BYTE*>(&number + 1));
        return true;
    }

    // A name or text, with its %NAME% replacements made.
    bool parseText(std::string& out)
    {
        // Only unquoted structural tokens are refused, so a quoted '{' is a text.
        if (next_ == tokens_.size() || isWord("{") || isWord("}") || isWord("="))
            return false;
        return expand(tokens_[next_++].text, out);
    }

    // With X mapped to 1, "a%X%b" gives a1b and "%%" gives one %; a name without a replacement or
    // a lone % fails. Replacement texts are not expanded again.
    bool expand(const std::string& text, std::string& out) const
    {
        out.clear();
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '%') {
                out += text[i];
                continue;
            }
            const size_t end = text.find('%', i + 1);
            if (end == std::string::npos)
                return false;
            const std::string name = text.substr(i + 1, end - i - 1);
            auto replacement = replacements_.find(name);
            if (!name.empty() && replacement == replacements_.end())
                return false;
            out += name.empty() ? std::string("%") : replacement->second;
            i = end;
        }
        return true;
    }

    const std::vector<Token>& tokens_;
    const std::map<std::string, std::string>& replacements_;
    size_t next_ = 0;
};

// --- Running the script ------------------------------------------------------

class ScopedKey {
public:
    // Owns one open key and closes it on leaving scope, on every return path of the walks below.
    ScopedKey() = default;
    ~ScopedKey() { close(); }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;

    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }
    void close()
    {
        if (key_)
            RegCloseKey(key_);
        key_ = nullptr;
    }

private:
    HKEY key_ = nullptr;
};

LONG ignoreMissing(LONG status)
{
    // Deleting something already gone counts as done.
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

LONG setValue(HKEY key, const std::string& name, const ScriptValue& value)
{
    return RegSetValueExA(key, name.c_str(), 0, value.type, value.data.data(), static_cast<DWORD>(value.data.size()));
}

bool hasSubKeys(HKEY key)
{
    char name[REGISTRY_MAX_KEY_NAME + 1];
    DWORD length = sizeof name;
    // Any answer but ERROR_NO_MORE_ITEMS, an error included, counts as having subkeys, so the key
    // is kept.
    return RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_NO_MORE_ITEMS;
}

LONG registerKey(HKEY parent, const ScriptKey& key)
{
    if (key.mode == KeyMode::ForceRemove) {
        // The old tree goes before the key is made again, so nothing of it survives registering.
        LONG status = ignoreMissing(RegDeleteTreeA(parent, key.name.c_str()));
        if (status != ERROR_SUCCESS)
            return status;
    }
    ScopedKey handle;
    // Opens the key when it already exists.
    LONG status = RegCreateKeyExA(parent, key.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, handle.out(), nullptr);
    if (status == ERROR_SUCCESS && key.defaultValue)
        status = setValue(handle.get(), "", *key.defaultValue);
    // Stops at the first failure; keys and values set before it stay.
    for (size_t i = 0; status == ERROR_SUCCESS && i < key.values.size(); ++i)
        status = setValue(handle.get(), key.values[i].first, key.values[i].second);
    for (size_t i = 0; status == ERROR_SUCCESS && i < key.subkeys.size(); ++i)
        status = registerKey(handle.get(), key.subkeys[i]);
    return status;
}

LONG unregisterKey(HKEY parent, const ScriptKey& key)
{
    if (key.mode == KeyMode::ForceRemove)
        return ignoreMissing(RegDeleteTreeA(parent, key.name.c_str()));
    ScopedKey handle;
    LONG status = RegOpenKeyExA(parent, key.name.c_str(), 0, KEY_ALL_ACCESS, handle.out());
    if (status != ERROR_SUCCESS)
        return ignoreMissing(status);
    // Subkeys first, so that this key may be empty of them once they are done.
    for (size_t i = 0; status == ERROR_SUCCESS && i < key.subkeys.size(); ++i)
        status = unregisterKey(handle.get(), key.subkeys[i]);
    if (status != ERROR_SUCCESS || key.mode == KeyMode::NoRemove)
        return status;
    for (size_t i = 0; status == ERROR_SUCCESS && i < key.values.size(); ++i)
        status = ignoreMissing(RegDeleteValueA(handle.get(), key.values[i].first.c_str()));
    // A key that still has subkeys, from this script or elsewhere, is kept.
    if (status != ERROR_SUCCESS || hasSubKeys(handle.get()))
        return status;
    // The handle is closed before its key is deleted through the parent.
    handle.close();
    return ignoreMissing(RegDeleteKeyA(parent, key.name.c_str()));
}

// Reads the whole script before the first change, so a malformed script
// changes nothing.
HRESULT runScript(const std::string& script, const std::map<std::string, std::string>& replacements,
                  LONG (*apply)(HKEY parent, const ScriptKey& key))
{
    std::vector<Token> tokens;
    std::vector<ScriptRoot> roots;
    if (!tokenize(script, tokens) || !ScriptParser(tokens, replacements).parse(roots))
        return DISP_E_EXCEPTION;
    // The first failing top key stops the run; changes made before it stay.
    for (const ScriptRoot& root : roots)
        for (const ScriptKey& key : root.keys)
            if (LONG status = apply(root.hive, key); status != ERROR_SUCCESS)
                return HRESULT_FROM_WIN32(status);
    return S_OK;
}

} // namespace

void Registrar::addReplacement(const std::string& name, const std::string& text)
{
    // A name added again replaces its text; every later script run uses the table as it stands
    // then.
    replacements_[name] = text;
}

HRESULT Registrar::registerScript(const std::string& script) const
{
    return runScript(script, replacements_, registerKey);
}

HRESULT Registrar::unregisterScript(const std::string& script) const
{
    return runScript(script, replacements_, unregisterKey);
}
