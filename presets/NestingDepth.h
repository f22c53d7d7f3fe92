#pragma once

// The framework's JSON and XML readers, and the objects and trees they build,
// follow each level of nesting with stack frames of their own. Text from
// outside is measured first, and a text that goes deeper than its limit is
// not handed to them at all.
class NestingDepth
{
public:
    explicit constexpr NestingDepth (int deepestLevel) noexcept : limit (deepestLevel) {}

    // One level in; false once the text has gone deeper than the limit.
    [[nodiscard]] constexpr bool enter() noexcept { return ++depth <= limit; }
    constexpr void leave() noexcept { --depth; }

    constexpr int level() const noexcept { return depth; }

private:
    int limit;
    int depth = 0;
};

// Preset files are read on the message thread, whose stack is large: far
// deeper than any preset needs.
inline constexpr int deepestPresetNesting = 256;

// A saved state is two levels deep, and another program's data kept inside it
// a few more; it is read on whatever thread the host restores on, which may
// have no more than 512 KiB of stack, in sanitized builds too.
inline constexpr int deepestSavedStateNesting = 32;
