/*
 * Streams a JSON file through the library's SAX parser and builds only the entries of one list,
 * handing each to a callback as it completes, so the rest of the document is never held in memory.
 * EntryBuilder tracks nesting depth and finds the list: the top-level array, or the first member
 * of the top object named by the key whose value is an array. It builds one entry at a time
 * through a stack of pointers to that entry's open containers. Once the callback declines an
 * entry, later entries are only counted. readEntries turns parser stops, nesting past
 * JsonParse::maxDepth and exceptions into SyntaxError.
 */
#include "io/json_list_stream.h"

#include <exception>
#include <fstream>
#include <vector>

#include "io/json_parse.h"
#include "io/safe_file.h"

using nlohmann::json;

namespace JsonListStream {
namespace {

// Builds each entry of the list from the parser's events; everything outside
// the list is passed over without being built.
class EntryBuilder : public nlohmann::json_sax<json> {
public:
    // The key, the callback and the result are held by reference, so the builder must not outlive
    // the arguments of readEntries, where it is made.
    EntryBuilder(const std::string& key, const std::function<bool(json&&)>& take, Result& result)
        : key_(key), take_(take), result_(result) {}

    bool listFound() const { return listFound_; }
    bool tooDeep() const { return tooDeep_; }

    bool null() override { return value(json()); }
    bool boolean(bool v) override { return value(json(v)); }
    bool number_integer(number_integer_t v) override { return value(json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return value(json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return value(json(v)); }
    bool string(string_t& v) override { return value(json(std::move(v))); }
    bool binary(binary_t& v) override { return value(json::binary(std::move(v))); }

    bool start_object(std::size_t) override { return open(json::object()); }
    // The list's own array is not built. Only the depth its entries sit at is remembered, one more
    // than the depth before it; any other array opens like an object.
    bool start_array(std::size_t) override {
        if (atListStart()) {
            listFound_ = true;
            listDepth_ = depth_ + 1;
            return enter();
        }
        return open(json::array());
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    // Inside an entry the name waits for the member's value. In the top object before the list, it
    // records whether the next value belongs to the member named key. Keys anywhere else are
    // passed over.
    bool key(string_t& name) override {
        if (!stack_.empty()) {
            pendingKey_ = std::move(name);
        } else if (!key_.empty() && depth_ == 1 && listDepth_ == 0) {
            keyMatches_ = name == key_;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        result_.error = e.what();
        return false;
    }

private:
    // The next array is the list: the document itself, or the member named
    // `key` of the top object.
    bool atListStart() const {
        // Only the first list counts: listDepth_ is nonzero once a list began (-1 after it ended),
        // and a non-empty stack means an entry is being built.
        if (listDepth_ != 0 || !stack_.empty()) return false;
        return key_.empty() ? depth_ == 0 : depth_ == 1 && keyMatches_;
    }
    bool inList() const { return listDepth_ != 0 && depth_ == listDepth_; }

    bool enter() {
        // Every container counts, the list and skipped entries included, so the whole file is held
        // to JsonParse::maxDepth. The container that would open level maxDepth + 1 stops the
        // parse.
        if (++depth_ > JsonParse::maxDepth) {
            tooDeep_ = true;
            result_.error = "nesting deeper than " + std::to_string(JsonParse::maxDepth) + " levels";
            return false;
        }
        return true;
    }

    bool open(json container) {
        if (!stack_.empty()) {
            // While a child is open only it grows, never its parent, so the pointer into the
            // parent stays valid until the child closes and is popped.
            stack_.push_back(&place(std::move(container)));
        } else if (inList() && building_) {
            entry_ = std::move(container);
            stack_.push_back(&entry_);
        } else if (inList()) {
            // A skipped container entry is counted once here. Containers nested inside it find an
            // empty stack and are not at the list's depth, so they add nothing.
            ++result_.skipped;
        }
        // The list's array never passes through here, so a top-object member opening a container
        // is not the list.
        if (depth_ == 1 && !key_.empty()) keyMatches_ = false;
        return enter();
    }

    bool close() {
        --depth_;
        if (!stack_.empty()) {
            stack_.pop_back();
            if (stack_.empty()) return finishEntry();
        } else if (listDepth_ != 0 && depth_ + 1 == listDepth_) {
            // The closed array is the list itself: for a list under a key at depth 2, closing it
            // takes depth_ from 2 to 1.
            listDepth_ = -1;  // the list ended; nothing after it is read
        }
        return true;
    }

    bool value(json v) {
        if (!stack_.empty()) {
            place(std::move(v));
        } else if (inList() && building_) {
            entry_ = std::move(v);
            return finishEntry();
        } else if (inList()) {
            ++result_.skipped;
        } else if (depth_ == 1 && !key_.empty()) {
            keyMatches_ = false;
        }
        return true;
    }

    json& place(json v) {
        json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return parent.back();
        }
        json& slot = parent[pendingKey_];
        slot = std::move(v);
        return slot;
    }

    bool finishEntry() {
        ++result_.taken;
        // building_ stays false once take returns false, so every later entry is only counted.
        building_ = take_(std::move(entry_));
        entry_ = json();
        return true;
    }

    const std::string& key_;
    const std::function<bool(json&&)>& take_;
    Result& result_;
    int depth_ = 0;
    int listDepth_ = 0;  // depth inside the list; 0 before it, -1 after it
    bool keyMatches_ = false;
    bool listFound_ = false;
    bool tooDeep_ = false;
    bool building_ = true;
    json entry_;
    std::vector<json*> stack_;  // the entry's open containers
    string_t pendingKey_;
};

}  // namespace

Result readEntries(const std::string& path, const std::string& key, const std::function<bool(json&& entry)>& take) {
    Result result;
    try {
        std::ifstream in(pathFromUtf8(path), std::ios::binary);
        // A file that cannot be opened keeps the default outcome, Missing.
        if (!in) return result;
        EntryBuilder builder(key, take, result);
        // The strict flag also makes data after the document a parse error.
        const bool parsed = json::sax_parse(in, &builder, json::input_format_t::json, true);
        // Entries handed to take before a later error stay handed, but the outcome is still
        // SyntaxError.
        if (!parsed || builder.tooDeep()) {
            result.outcome = Outcome::SyntaxError;
            if (result.error.empty()) result.error = "not JSON";
        } else {
            result.outcome = builder.listFound() ? Outcome::Read : Outcome::NotAList;
        }
    } catch (const std::exception& e) {
        result.outcome = Outcome::SyntaxError;
        result.error = e.what();
    }
    return result;
}

}  // namespace JsonListStream
