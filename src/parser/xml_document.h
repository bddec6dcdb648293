// An XML document read from bytes in memory into an element tree, with namespaces
// resolved, and the few ways the invoice reader walks it. The only place that knows
// the XML library; nothing outside src/parser includes this header.
//
// Reading policy. The document is read from its own bytes and from nothing else: no
// external document type definition, no external entity, no network. The encoding
// declared in the document (or shown by its byte-order mark) is honoured; bytes that
// are invalid in it make the document unreadable, as does anything that is not
// well-formed XML with well-formed namespaces, a reference to an undeclared entity
// and a reference to an external entity (it is never loaded, so its content is
// unknown). Internal entities are expanded where text or elements are read, within a
// fixed budget per document so that nested entities cannot multiply the work.
// Diagnostics of the library are captured, never printed.
//
// Handles (XmlElement) are valid while their XmlDocument lives. A document and its
// handles belong to one thread at a time; different documents may be read and walked
// on different threads at the same time.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct _xmlDoc;
struct _xmlNode;

namespace veltrano {

// A document that cannot be read or walked; what() is the library's message with line
// and column where it gives them ("Opening and ending tag mismatch: a line 1 and b
// (line 1, column 12)").
class XmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The answer of a visitor during a walk, after it has seen one element.
enum class Walk {
  kContinue,  // go on (below the element first, in a walk over descendants)
  kStop,      // end the walk
};

class XmlElement;
using ElementVisitor = std::function<Walk(const XmlElement&)>;

class XmlDocument {
 public:
  // Reads `bytes`, a whole document. Throws XmlError when it is not readable under the
  // policy above. The bytes are not kept.
  explicit XmlDocument(std::string_view bytes);
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  XmlElement root() const;

 private:
  _xmlDoc* doc_ = nullptr;
  // Nodes and text bytes still allowed to be read through entity references.
  mutable std::size_t entity_budget_;
};

// One element of an XmlDocument. Content inside an entity reference counts as content
// of the element that holds the reference.
class XmlElement {
 public:
  // The name without prefix.
  std::string_view local_name() const;
  bool is(std::string_view local_name) const { return this->local_name() == local_name; }

  // "{namespace name}local name", or the local name alone outside any namespace.
  std::string expanded_name() const;

  // The character content before the first child element: text and CDATA, character
  // and entity references resolved, comments and processing instructions skipped.
  // "" when there is none. Throws XmlError when the entity budget is spent.
  std::string text() const;

  // Calls `visit` for each direct child element in order, until it answers kStop.
  void for_each_child(const ElementVisitor& visit) const;

  // Calls `visit` for every descendant element, this one excluded, in document order
  // (an element before its descendants), until it answers kStop.
  void for_each_below(const ElementVisitor& visit) const;

  // The first direct child, or the first descendant, named `local_name`; nullopt when
  // there is none.
  std::optional<XmlElement> first_child(std::string_view local_name) const;
  std::optional<XmlElement> first_below(std::string_view local_name) const;

 private:
  friend class XmlDocument;
  XmlElement(_xmlNode* node, std::size_t* entity_budget)
      : node_(node), entity_budget_(entity_budget) {}

  void walk(const ElementVisitor& visit, bool descend) const;

  _xmlNode* node_;
  std::size_t* entity_budget_;  // the document's
};

}  // namespace veltrano
