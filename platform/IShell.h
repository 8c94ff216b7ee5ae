#pragma once
#include <QString>
#include <cstdint>

// Opens a document, web or mail address with the desktop's default handler.
class IShell {
public:
    virtual ~IShell() = default;
    // Returns a value above 32 on success, as the system's callers expect; 0 or a small code on failure.
    virtual std::int32_t shellExecute(const QString& target, int showMode) = 0;
};
