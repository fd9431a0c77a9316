#pragma once
// A parsed JSON document as one flat list of nodes in document order: the input of the save-file merge
// (Merge in serializer.h), which reads a document once and throws it away. Strings and number texts are
// views into the source text (or into the document's own buffer when the string had escapes), so a parse
// allocates twice at most, whatever the document holds. The same strict grammar and messages as Parse
// (value.h); Value is the owning tree for documents that are kept or built.
//
// Lifetime: a Document views the text it was parsed from; that text must outlive it.

#include <engine/json/value.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine::json {

class Document {
  public:
    struct Node {
        std::string_view key;   // the member's name when the node is an object member
        std::string_view text;  // string content, or the source text of a number
        union {
            bool b;
            std::int64_t i;
            std::uint64_t u;
            double d;
        };
        std::uint32_t end = 0;    // one past this node's last descendant: the next sibling
        std::uint32_t count = 0;  // children of an array or object
        Kind kind = Kind::Null;
    };

    class Ref;
    struct MemberRef;

    // A cursor over the children of a container: yields Ref (items) or MemberRef (members).
    template <class Out>
    class Range {
      public:
        class iterator {
          public:
            iterator(const Document* doc, std::uint32_t at) : doc_(doc), at_(at) {}
            Out operator*() const;
            iterator& operator++() {
                at_ = doc_->nodes_[at_].end;
                return *this;
            }
            bool operator!=(const iterator& other) const { return at_ != other.at_; }

          private:
            const Document* doc_;
            std::uint32_t at_;
        };
        Range(const Document* doc, std::uint32_t first, std::uint32_t end, std::uint32_t count)
            : doc_(doc), first_(first), end_(end), count_(count) {}
        iterator begin() const { return {doc_, first_}; }
        iterator end() const { return {doc_, end_}; }
        std::size_t size() const { return count_; }

      private:
        const Document* doc_;
        std::uint32_t first_, end_, count_;
    };

    // One node, with the reading surface of Value.
    class Ref {
      public:
        Ref(const Document* doc, std::uint32_t at) : doc_(doc), at_(at) {}

        Kind GetKind() const { return node().kind; }
        bool IsNull() const { return GetKind() == Kind::Null; }
        bool IsObject() const { return GetKind() == Kind::Object; }
        bool IsArray() const { return GetKind() == Kind::Array; }
        bool IsNumber() const {
            const Kind k = GetKind();
            return k == Kind::Int || k == Kind::UInt || k == Kind::Float;
        }
        bool GetBool() const { return node().b; }
        std::int64_t GetInt() const { return node().i; }
        std::uint64_t GetUInt() const { return node().u; }
        double GetDouble() const;
        std::string_view GetText() const { return node().text; }

        Range<Ref> Items() const { return Children<Ref>(); }
        Range<MemberRef> Members() const { return Children<MemberRef>(); }
        // The last member with that key (a later member overrides an earlier one); empty when there is
        // none or this is not an object.
        std::optional<Ref> Find(std::string_view key) const;

      private:
        const Node& node() const { return doc_->nodes_[at_]; }
        template <class Out>
        Range<Out> Children() const {
            const Node& n = node();
            const bool container = n.kind == Kind::Array || n.kind == Kind::Object;
            return {doc_, at_ + 1, container ? n.end : at_ + 1, container ? n.count : 0};
        }
        const Document* doc_;
        std::uint32_t at_;
    };

    struct MemberRef {
        std::string_view key;
        Ref value;
    };

    Ref Root() const { return {this, 0}; }
    // The same document as an owning tree.
    Value ToValue() const;

  private:
    friend class DocumentBuilder;
    Value ToValue(std::uint32_t at) const;

    std::vector<Node> nodes_;
    std::unique_ptr<char[]> decoded_;  // unescaped strings; never reallocated, so views into it hold
};

template <class Out>
Out Document::Range<Out>::iterator::operator*() const {
    if constexpr (std::is_same_v<Out, Ref>) {
        return Ref(doc_, at_);
    } else {
        return MemberRef{doc_->nodes_[at_].key, Ref(doc_, at_)};
    }
}

struct DocumentResult {
    bool ok = false;
    Document document;
    std::string error;  // as ParseResult::error

    explicit operator bool() const { return ok; }
};

// Parses as Parse does (the same acceptance, the same messages) into a flat document viewing `text`.
DocumentResult ParseDocument(std::string_view text);

}  // namespace engine::json
