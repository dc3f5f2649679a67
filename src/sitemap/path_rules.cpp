// Per-path rules: reading them, and matching their patterns with one automaton made as paths need it.
#include "sitemap/path_rules.h"

#include <algorithm>

#include "sitemap/option_lists.h"

namespace sitemap {

namespace {

constexpr std::string_view kSettingsChoices = "use changefreq:WORD, priority:P or exclude, separated by commas";

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One piece of the settings ("priority:0.8") into the rule; "" or what is wrong with it.
std::string ReadSetting(std::string_view piece, PathRule& rule) {
    constexpr std::string_view kChangefreq = "changefreq:";
    constexpr std::string_view kPriority = "priority:";
    if (piece == "exclude") {
        if (rule.exclude) {
            return "exclude is given twice";
        }
        rule.exclude = true;
        return {};
    }
    if (piece.starts_with(kChangefreq)) {
        const std::string_view value = piece.substr(kChangefreq.size());
        if (!rule.changefreq.empty()) {
            return "changefreq is given twice";
        }
        rule.changefreq = value;
        return ChangefreqProblem(value);
    }
    if (piece.starts_with(kPriority)) {
        const std::string_view value = piece.substr(kPriority.size());
        if (!rule.priority.empty()) {
            return "priority is given twice";
        }
        rule.priority = value;
        return PriorityProblem(value);
    }
    return "\"" + std::string(piece) + "\" is not a setting; " + std::string(kSettingsChoices);
}

}  // namespace

std::string ParsePathRule(std::string_view text, PathRule& rule) {
    rule = PathRule{};
    rule.text = text;
    // The settings hold no "=": the last one ends the pattern, which may hold one itself.
    const std::size_t equals = text.rfind('=');
    if (equals == std::string_view::npos) {
        return "a rule is PATTERN=SETTINGS, such as blog/**=changefreq:daily";
    }
    rule.pattern = text.substr(0, equals);
    if (rule.pattern.empty()) {
        return "the pattern before \"=\" is empty";
    }
    if (rule.pattern.size() > kMostPatternBytes) {
        return "the pattern is longer than " + std::to_string(kMostPatternBytes) + " bytes";
    }
    std::string_view settings = text.substr(equals + 1);
    bool any = false;
    while (true) {
        const std::size_t comma = settings.find(',');
        const std::string_view piece = TrimBlanks(settings.substr(0, comma));
        if (!piece.empty()) {
            if (std::string problem = ReadSetting(piece, rule); !problem.empty()) {
                return problem;
            }
            any = true;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        settings.remove_prefix(comma + 1);
    }
    if (!any) {
        return "no settings after \"=\"; " + std::string(kSettingsChoices);
    }
    return {};
}

std::string NumberedRuleProblem(std::size_t index, std::string_view text) {
    PathRule rule;
    const std::string problem = ParsePathRule(text, rule);
    if (problem.empty()) {
        return {};
    }
    return "rule " + std::to_string(index + 1) + " (" + std::string(text) + "): " + problem;
}

std::string PathRulesProblem(const std::vector<std::string>& rules) {
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (std::string problem = NumberedRuleProblem(i, rules[i]); !problem.empty()) {
            return problem;
        }
    }
    return {};
}

std::string PathRuleName(std::size_t index, const PathRule& rule) {
    return "rule " + std::to_string(index + 1) + ": " + rule.pattern;
}

// ---- The automaton ----

void PathRuleMatcher::Prepare(const std::vector<PathRule>& rules) {
    m_ruleCount = rules.size();
    m_positions.clear();
    m_starts.clear();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        Compile(rules[i].pattern, static_cast<std::int32_t>(i));
    }
    PrepareClasses();
    m_seen.assign(m_positions.size(), 0);
    m_closeCount = 0;
    m_statesMade = 0;
    // A table of moves of at most 4 Mi entries (16 MiB), and room for a long path's states.
    m_mostStates = std::max<std::size_t>(64, std::min<std::size_t>(20000, (std::size_t{1} << 22) / m_classCount));
    Reset();
}

void PathRuleMatcher::AddPosition(Kind kind, unsigned char byte, std::int32_t rule) {
    Position position;
    position.kind = kind;
    position.byte = byte;
    position.rule = rule;
    m_positions.push_back(position);
}

// One pattern's positions: each byte and star is one, and the end another.
void PathRuleMatcher::Compile(const std::string& pattern, std::int32_t rule) {
    const std::size_t first = m_positions.size();
    m_starts.push_back(static_cast<std::uint32_t>(first));
    std::string_view text = pattern;
    if (text == "/") {
        AddPosition(Kind::kEnd, 0, rule);  // the root: matched before anything is read
        MarkEndsInSegment(first, m_positions.size());
        return;
    }
    if (text.starts_with('/')) {
        text.remove_prefix(1);
    }
    const bool folder = text.ends_with('/');
    if (folder) {
        text.remove_suffix(1);
    }
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '*') {
            AddPosition(Kind::kByte, static_cast<unsigned char>(text[at]), rule);
            ++at;
            continue;
        }
        std::size_t stars = at;
        while (stars < text.size() && text[stars] == '*') {
            ++stars;
        }
        const bool any = stars - at >= 2;
        AddPosition(any ? Kind::kAnyStar : Kind::kStar, 0, rule);
        m_positions.back().skipsSlash =
            any && (at == 0 || text[at - 1] == '/') && stars < text.size() && text[stars] == '/';
        at = stars;
    }
    if (folder) {
        // Everything below the folder: "/" and then anything.
        AddPosition(Kind::kByte, '/', rule);
        m_positions.back().folderEnd = true;
        AddPosition(Kind::kAnyStar, 0, rule);
    }
    AddPosition(Kind::kEnd, 0, rule);
    MarkEndsInSegment(first, m_positions.size());
}

// From which positions of one pattern its end is reached without reading a "/".
void PathRuleMatcher::MarkEndsInSegment(std::size_t first, std::size_t end) {
    for (std::size_t at = end; at-- > first;) {
        Position& position = m_positions[at];
        switch (position.kind) {
            case Kind::kEnd:
                position.endsInSegment = true;
                break;
            case Kind::kByte:
                position.endsInSegment = position.byte != '/' && m_positions[at + 1].endsInSegment;
                break;
            case Kind::kStar:
            case Kind::kAnyStar:
                position.endsInSegment =
                    m_positions[at + 1].endsInSegment || (position.skipsSlash && m_positions[at + 2].endsInSegment);
                break;
        }
    }
}

// Bytes that no pattern names behave alike, and so does "/", which "*" does not take.
void PathRuleMatcher::PrepareClasses() {
    m_class.fill(0);
    m_classByte.assign(1, 0);
    m_class['/'] = 1;
    m_classByte.push_back('/');
    for (const Position& position : m_positions) {
        if (position.kind != Kind::kByte || position.byte == '/' || m_class[position.byte] != 0) {
            continue;
        }
        // Class 255 is shared by every byte beyond the 254th named one; its moves are never kept
        // and MakeNext tells its bytes apart by the byte itself (see Next).
        m_class[position.byte] = static_cast<std::uint8_t>(std::min<std::size_t>(m_classByte.size(), 255));
        if (m_classByte.size() < 256) {
            m_classByte.push_back(position.byte);
        }
    }
    m_classCount = m_classByte.size();
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (m_class[byte] == 0 && byte != '/') {
            m_classByte[0] = static_cast<unsigned char>(byte);
            break;
        }
    }
}

// Drops every state made and makes the two that never change number: no match possible, and the start.
void PathRuleMatcher::Reset() const {
    m_states.clear();
    m_moves.clear();
    m_stateIndex.clear();
    m_storedPositions = 0;
    ++m_generation;
    std::vector<std::uint32_t> none;
    Intern(none);
    std::vector<std::uint32_t> start;
    ++m_closeCount;
    for (const std::uint32_t first : m_starts) {
        Close(start, first);
    }
    std::sort(start.begin(), start.end());
    Intern(start);
}

// Adds `start` and every position reached from it without reading a byte. Once per step
// (m_closeCount), a position is taken once.
void PathRuleMatcher::Close(std::vector<std::uint32_t>& positions, std::uint32_t start) const {
    m_pending.assign(1, start);
    while (!m_pending.empty()) {
        const std::uint32_t at = m_pending.back();
        m_pending.pop_back();
        if (m_seen[at] == m_closeCount) {
            continue;
        }
        m_seen[at] = m_closeCount;
        positions.push_back(at);
        const Position& position = m_positions[at];
        if (position.kind == Kind::kStar || position.kind == Kind::kAnyStar) {
            m_pending.push_back(at + 1);
            if (position.skipsSlash) {
                m_pending.push_back(at + 2);
            }
        }
    }
}

std::int32_t PathRuleMatcher::Intern(std::vector<std::uint32_t>& positions) const {
    std::string key;
    if (!positions.empty()) {
        key.assign(reinterpret_cast<const char*>(positions.data()), positions.size() * sizeof(std::uint32_t));
    }
    const auto found = m_stateIndex.find(key);
    if (found != m_stateIndex.end()) {
        return found->second;
    }
    State state;
    for (const std::uint32_t at : positions) {
        const Position& position = m_positions[at];
        // Positions go in rule order: the first end found is the first rule's.
        if (position.kind == Kind::kEnd && state.firstMatch < 0) {
            state.firstMatch = position.rule;
        }
        if ((position.kind == Kind::kEnd || position.folderEnd) && state.firstFolderMatch < 0) {
            state.firstFolderMatch = position.rule;
        }
        state.filesCanMatch = state.filesCanMatch || position.endsInSegment;
    }
    m_storedPositions += positions.size();
    state.positions = std::move(positions);
    const auto index = static_cast<std::int32_t>(m_states.size());
    m_states.push_back(std::move(state));
    m_moves.resize(m_moves.size() + m_classCount, -1);
    m_stateIndex.emplace(std::move(key), index);
    ++m_statesMade;
    return index;
}

std::int32_t PathRuleMatcher::Next(std::int32_t state, unsigned char byte) const {
    const std::size_t byteClass = m_class[byte];
    if (byteClass == 255) {  // may stand for several bytes: never kept
        return MakeNext(state, 256 + byte);
    }
    const std::int32_t next = m_moves[static_cast<std::size_t>(state) * m_classCount + byteClass];
    return next >= 0 ? next : MakeNext(state, byteClass);
}

// The state after reading one byte of `byteClass` (or 256 + the byte itself) in `state`, made
// and kept; when the states are all in use they are dropped first.
std::int32_t PathRuleMatcher::MakeNext(std::int32_t state, std::size_t byteClass) const {
    const unsigned char byte = byteClass >= 256 ? static_cast<unsigned char>(byteClass - 256) : m_classByte[byteClass];
    const std::vector<std::uint32_t> from = m_states[static_cast<std::size_t>(state)].positions;
    std::vector<std::uint32_t> next;
    ++m_closeCount;
    for (const std::uint32_t at : from) {
        const Position& position = m_positions[at];
        if ((position.kind == Kind::kByte && position.byte == byte) || (position.kind == Kind::kStar && byte != '/')) {
            Close(next, position.kind == Kind::kByte ? at + 1 : at);
        } else if (position.kind == Kind::kAnyStar) {
            Close(next, at);
        }
    }
    std::sort(next.begin(), next.end());
    const bool full = m_states.size() >= m_mostStates || m_storedPositions >= kMostStoredPositions;
    if (full) {
        Reset();
    }
    const std::int32_t made = Intern(next);
    if (!full && byteClass < 255) {
        m_moves[static_cast<std::size_t>(state) * m_classCount + byteClass] = made;
    }
    return made;
}

PathRuleMatcher::Place PathRuleMatcher::After(std::string_view text) const {
    std::int32_t state = m_states.size() > 1 ? kStart : kDead;
    for (const char c : text) {
        if (state == kDead) {
            break;
        }
        state = Next(state, static_cast<unsigned char>(c));
    }
    return {state, m_generation};
}

int PathRuleMatcher::Match(Place place, std::string_view rest, bool folderEntry) const {
    std::int32_t state = place.state;
    for (const char c : rest) {
        if (state == kDead) {
            return -1;
        }
        state = Next(state, static_cast<unsigned char>(c));
    }
    const State& reached = m_states[static_cast<std::size_t>(state)];
    return folderEntry ? reached.firstFolderMatch : reached.firstMatch;
}

}  // namespace sitemap
