/*
 * Extracts the object-to-object links from an FBX file's connection records, binary or ASCII, and
 * tells whether they form a cycle. readLinks picks the parser by the binary magic. The binary path
 * walks the top-level records to those named Connections and reads their "C" children. The ASCII
 * path tokenizes the text and collects the values of "C" keys directly inside a Connections scope.
 * Both give no list at all on any malformed structure rather than a partial one. hasLoop then
 * peels off every object with no incoming link; whatever cannot be peeled lies on or behind a
 * cycle.
 */
#include "models/fbx_connections.h"

#include <charconv>
#include <cstring>
#include <unordered_map>

namespace FbxConnections {

namespace {

constexpr std::string_view binaryMagic("Kaydara FBX Binary", 18);
// The version is the little-endian 32-bit word in the last four of these bytes, at offset 23.
constexpr uint64_t binaryHeaderSize = 27;  // magic, padding, version

// Only these connection types join two objects by id; links of any other type are skipped.
bool isObjectLink(std::string_view type) { return type == "OO" || type == "OP"; }

// Bounds-checked little-endian reads; every position is a 64-bit offset.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    // Compares count with the room left after at instead of adding them, so a huge offset or count
    // cannot wrap around and pass.
    bool fits(uint64_t at, uint64_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }

    template <typename T>
    bool read(uint64_t at, T& value) const {
        if (!fits(at, sizeof(T))) return false;
        std::memcpy(&value, bytes_.data() + at, sizeof(T));
        return true;
    }

    // Callers bound the range first; substr would throw for a start past the end.
    std::string_view view(uint64_t at, uint64_t count) const { return bytes_.substr(at, count); }

private:
    std::string_view bytes_;
};

struct Property {
    char type = 0;
    std::string_view text;  // 'S' and 'R'
    int64_t number = 0;     // 'L' and 'I'
};

// The properties of one record, `count` of them in [begin, end); false when
// one is of an unknown type or runs past the end.
bool readProperties(const ByteReader& in, uint64_t begin, uint64_t end, uint64_t count, std::vector<Property>& out) {
    // Each property is a one-byte type code and its payload. Scalars have fixed sizes, strings and
    // raw data carry a 32-bit length first, and arrays a 12-byte header. Only I, L, S and R keep
    // their value, since link types and ids are all the callers use.
    uint64_t at = begin;
    for (uint64_t k = 0; k < count; ++k) {
        Property property;
        if (at >= end || !in.read(at, property.type)) return false;
        ++at;
        uint64_t size = 0;
        switch (property.type) {
        case 'C': size = 1; break;
        case 'Y': size = 2; break;
        case 'F': size = 4; break;
        case 'D': size = 8; break;
        case 'I': {
            int32_t value = 0;
            if (!in.read(at, value)) return false;
            property.number = value;
            size = 4;
            break;
        }
        case 'L': {
            if (!in.read(at, property.number)) return false;
            size = 8;
            break;
        }
        case 'S':
        case 'R': {
            uint32_t length = 0;
            if (!in.read(at, length)) return false;
            at += 4;
            size = length;
            // A text that does not fit leaves the view empty; the bounds check below then rejects
            // the record anyway, because the property block ends inside the input.
            if (in.fits(at, size)) property.text = in.view(at, size);
            break;
        }
        case 'f':
        case 'd':
        case 'l':
        case 'i':
        case 'b': {
            // Element count, encoding, then the stored (maybe compressed) size.
            uint32_t header[3] = {0, 0, 0};
            if (!in.read(at, header)) return false;
            at += sizeof header;
            // The stored payload is skipped whole and never inflated, so only its stored byte
            // count matters.
            size = header[2];
            break;
        }
        default: return false;
        }
        // A property may not run past the record's property block.
        if (at > end || size > end - at) return false;
        at += size;
        out.push_back(property);
    }
    // The declared count must use up exactly the declared bytes; leftover or missing bytes reject
    // the record.
    return at == end;
}

struct RecordHeader {
    uint64_t end = 0;
    uint64_t propertyCount = 0;
    uint64_t propertyBytes = 0;
    std::string_view name;
    uint64_t propertiesAt = 0;
    bool isNull = false;
};

// The record at `at`, which must end by `limit`; false when it does not fit.
bool readRecordHeader(const ByteReader& in, uint64_t at, uint64_t limit, bool wide, RecordHeader& out) {
    // Before version 7500 the end offset, property count and property-byte fields are 32 bits,
    // from then on 64, so with the one-byte name length the header is 13 or 25 bytes. Example: a
    // narrow record at 27 named Connections has its name at 40 and its properties at 51.
    const uint64_t fieldSize = wide ? 8 : 4;
    const uint64_t headerSize = fieldSize * 3 + 1;
    if (at > limit || headerSize > limit - at) return false;
    uint64_t fields[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        if (wide) {
            if (!in.read(at + uint64_t(k) * 8, fields[k])) return false;
        } else {
            uint32_t narrow = 0;
            if (!in.read(at + uint64_t(k) * 4, narrow)) return false;
            fields[k] = narrow;
        }
    }
    uint8_t nameLength = 0;
    if (!in.read(at + fieldSize * 3, nameLength)) return false;
    out.end = fields[0];
    out.propertyCount = fields[1];
    out.propertyBytes = fields[2];
    // An all-zero header is the sentinel closing a list of records, not a record; it is reported
    // before the end offset is checked, since its end of 0 would fail that check.
    out.isNull = out.end == 0 && out.propertyCount == 0 && out.propertyBytes == 0 && nameLength == 0;
    if (out.isNull) return true;
    const uint64_t bodyAt = at + headerSize;
    // The end offset is absolute and must move forward, which also keeps the walk from looping on
    // a record that points back at itself.
    if (out.end <= at || out.end > limit) return false;
    if (nameLength > out.end - bodyAt) return false;
    out.propertiesAt = bodyAt + nameLength;
    if (out.propertyBytes > out.end - out.propertiesAt) return false;
    out.name = in.view(bodyAt, nameLength);
    return true;
}

// The "C" children of the "Connections" record spanning [begin, end).
bool readBinaryConnections(const ByteReader& in, uint64_t begin, uint64_t end, bool wide, std::vector<Link>& links) {
    // Walks sibling records by each one's end offset; anything nested inside a C record is skipped
    // along with it.
    uint64_t at = begin;
    std::vector<Property> properties;
    while (at < end) {
        RecordHeader record;
        if (!readRecordHeader(in, at, end, wide, record)) return false;
        if (record.isNull) return true;
        if (record.name == "C") {
            properties.clear();
            if (!readProperties(in, record.propertiesAt, record.propertiesAt + record.propertyBytes, record.propertyCount,
                                properties))
                return false;
            // The first property names the link type; an object link needs two integer ids after
            // it, child then parent.
            if (properties.empty() || (properties[0].type != 'S' && properties[0].type != 'R')) return false;
            if (isObjectLink(properties[0].text)) {
                if (properties.size() < 3) return false;
                for (int k = 1; k <= 2; ++k)
                    if (properties[size_t(k)].type != 'L' && properties[size_t(k)].type != 'I') return false;
                links.push_back({properties[1].number, properties[2].number});
            }
        }
        at = record.end;
    }
    return true;
}

std::optional<std::vector<Link>> readBinaryLinks(std::string_view bytes) {
    const ByteReader in(bytes);
    uint32_t version = 0;
    // Reading the version also proves the input holds the whole header; shorter input gives no
    // list.
    if (!in.read(binaryHeaderSize - 4, version)) return std::nullopt;
    const bool wide = version >= 7500;
    std::vector<Link> links;
    uint64_t at = binaryHeaderSize;
    while (at < bytes.size()) {
        RecordHeader record;
        if (!readRecordHeader(in, at, bytes.size(), wide, record)) return std::nullopt;
        if (record.isNull) break;  // the footer follows
        if (record.name == "Connections") {
            // Children start right after the property block; the Connections record's own
            // properties are not read.
            const uint64_t childrenAt = record.propertiesAt + record.propertyBytes;
            if (!readBinaryConnections(in, childrenAt, record.end, wide, links)) return std::nullopt;
        }
        at = record.end;
    }
    return links;
}

// ASCII: keys end in ':', values are words or quoted strings separated by
// commas and white space, ';' starts a comment, braces open and close scopes.
struct AsciiToken {
    enum class Kind { Key, Value, Open, Close, End, Broken };
    using enum Kind;
    Kind kind;
    std::string_view text;
};

// Hands out tokens one at a time as views into the text, so each lives only as long as the input
// does. Commas count as white space, so the values after a key are told apart only by their order.
class AsciiTokens {
public:
    explicit AsciiTokens(std::string_view text) : text_(text) {}

    AsciiToken next() {
        for (;;) {
            if (at_ >= text_.size()) return {AsciiToken::End, {}};
            const char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
                ++at_;
            } else if (c == ';') {
                // A comment runs to the end of its line; with no newline left, it ends the text.
                const size_t lineEnd = text_.find('\n', at_);
                at_ = lineEnd == std::string_view::npos ? text_.size() : lineEnd + 1;
            } else if (c == '{' || c == '}') {
                ++at_;
                return {c == '{' ? AsciiToken::Open : AsciiToken::Close, {}};
            } else if (c == '"') {
                // Quoted strings have no escapes: the next quote closes them, and a missing one
                // marks the text broken.
                const size_t close = text_.find('"', at_ + 1);
                if (close == std::string_view::npos) return {AsciiToken::Broken, {}};
                const std::string_view inside = text_.substr(at_ + 1, close - at_ - 1);
                at_ = close + 1;
                return {AsciiToken::Value, inside};
            } else {
                const size_t start = at_;
                while (at_ < text_.size() && !isSeparator(text_[at_])) ++at_;
                const std::string_view word = text_.substr(start, at_ - start);
                // A word directly followed by ':' is a key, so "C:" gives the key C; a word
                // followed by anything else is a value.
                if (at_ < text_.size() && text_[at_] == ':') {
                    ++at_;
                    return {AsciiToken::Key, word};
                }
                // Only ':' can stop a word before its first character here, since every other
                // separator is handled above.
                if (word.empty()) {  // a stray ':'
                    ++at_;
                    continue;
                }
                return {AsciiToken::Value, word};
            }
        }
    }

private:
    static bool isSeparator(char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '{' || c == '}' || c == '"' ||
               c == ';' || c == ':';
    }

    std::string_view text_;
    size_t at_ = 0;
};

bool parseId(std::string_view text, int64_t& id) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, id);
    // The whole text must be a decimal integer in range: trailing characters or overflow refuse
    // it.
    return result.ec == std::errc() && result.ptr == end;
}

// One "C" key's values as a link, when it is an object link.
bool addAsciiLink(const std::vector<std::string_view>& values, std::vector<Link>& links) {
    if (values.empty()) return false;
    // Links of other types are accepted and dropped; an empty value list is malformed.
    if (!isObjectLink(values[0])) return true;
    Link link{};
    if (values.size() < 3 || !parseId(values[1], link.child) || !parseId(values[2], link.parent)) return false;
    links.push_back(link);
    return true;
}

std::optional<std::vector<Link>> readAsciiLinks(std::string_view text) {
    AsciiTokens tokens(text);
    std::vector<Link> links;
    // depth counts open braces; topKey is the last key seen at depth 0, so the brace after it
    // tells whether this scope is Connections.
    uint64_t depth = 0;
    std::string_view topKey;
    bool inConnections = false;
    bool inLink = false;
    std::vector<std::string_view> values;
    for (;;) {
        const AsciiToken token = tokens.next();
        if (token.kind == AsciiToken::Broken) return std::nullopt;
        // A link's values end at the next token that is not a value, whatever its kind, so the
        // collected list is turned into a link before that token is handled.
        const bool endsLink = token.kind != AsciiToken::Value;
        if (inLink && endsLink) {
            inLink = false;
            if (!addAsciiLink(values, links)) return std::nullopt;
        }
        switch (token.kind) {
        case AsciiToken::End:
            // Braces still open at the end, or a close with none open, reject the whole text.
            if (depth != 0) return std::nullopt;
            return links;
        case AsciiToken::Key:
            if (depth == 0) topKey = token.text;
            // Only C keys directly inside Connections count; deeper ones, or ones elsewhere, are
            // ignored.
            if (depth == 1 && inConnections && token.text == "C") {
                inLink = true;
                values.clear();
            }
            break;
        case AsciiToken::Value:
            if (inLink) values.push_back(token.text);
            break;
        case AsciiToken::Open:
            if (depth == 0) inConnections = topKey == "Connections";
            ++depth;
            break;
        case AsciiToken::Close:
            if (depth == 0) return std::nullopt;
            --depth;
            break;
        case AsciiToken::Broken: return std::nullopt;
        }
    }
}

}  // namespace

std::optional<std::vector<Link>> readLinks(std::string_view bytes) {
    // Anything that does not start with the binary magic is parsed as ASCII.
    if (bytes.substr(0, binaryMagic.size()) == binaryMagic) return readBinaryLinks(bytes);
    return readAsciiLinks(bytes);
}

bool hasLoop(const std::vector<Link>& links) {
    // Peel off objects nothing links to; what remains lies on or behind a loop.
    std::unordered_map<int64_t, size_t> indexOf;
    // Ids are renumbered densely in order of first appearance, so the arrays below are sized by
    // distinct objects, not by id values.
    auto index = [&](int64_t id) { return indexOf.emplace(id, indexOf.size()).first->second; };
    std::vector<std::pair<size_t, size_t>> edges;
    edges.reserve(links.size());
    for (const Link& link : links) {
        // The child is indexed in its own statement, so it is numbered before the parent whatever
        // order the call's arguments are evaluated in.
        const size_t child = index(link.child);
        edges.emplace_back(child, index(link.parent));
    }
    const size_t count = indexOf.size();
    // Edges run child to parent. firstEdge becomes a prefix sum of out-degrees, so node k's
    // targets fill targets[firstEdge[k], firstEdge[k+1]). Example: edges 0→1, 0→2 and 1→2 give
    // firstEdge 0, 2, 3, 3.
    std::vector<size_t> incoming(count, 0), firstEdge(count + 1, 0), targets(edges.size());
    for (const auto& [from, to] : edges) {
        ++incoming[to];
        ++firstEdge[from + 1];
    }
    for (size_t k = 0; k < count; ++k) firstEdge[k + 1] += firstEdge[k];
    // fill holds each node's next free slot, advanced as its targets are placed.
    std::vector<size_t> fill(firstEdge.begin(), firstEdge.end() - 1);
    for (const auto& [from, to] : edges) targets[fill[from]++] = to;
    std::vector<size_t> ready;
    for (size_t k = 0; k < count; ++k)
        if (incoming[k] == 0) ready.push_back(k);
    size_t peeled = 0;
    while (!ready.empty()) {
        const size_t node = ready.back();
        ready.pop_back();
        ++peeled;
        for (size_t e = firstEdge[node]; e < firstEdge[node + 1]; ++e)
            if (--incoming[targets[e]] == 0) ready.push_back(targets[e]);
    }
    // Example: links 1→2 and 2→1 leave both with one incoming edge, nothing is peeled, and 0 < 2
    // reports a loop; a self-link is a loop too. A duplicate link adds to both the incoming count
    // and the target list, so it is peeled off like any other.
    return peeled < count;
}

bool linksFormLoop(std::string_view bytes) {
    const std::optional<std::vector<Link>> links = readLinks(bytes);
    // A file whose links cannot be read reports no loop.
    return links && hasLoop(*links);
}

}  // namespace FbxConnections
