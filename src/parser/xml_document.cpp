#include "parser/xml_document.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "text/white_space.h"

namespace veltrano {

namespace {

// Nodes plus text bytes that may be read through entity references per document.
// Generous for any real use of internal entities, small enough that nested entities
// referencing each other ten times per level fail in milliseconds.
constexpr std::size_t kEntityBudget = 4'000'000;

// Read from the bytes only: no network, no external subset, no entity substitution
// (which would load external entities); the default size and depth limits stay on.
// The tree is never changed after reading, so small texts may be stored compactly,
// which saves a sixth of the reading time of a large invoice.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_COMPACT;

// What made one document unreadable. A fatal error (not well-formed) is the cause
// worth reporting over an earlier namespace error that it may have provoked.
struct Reading {
  std::string fatal;
  std::string error;

  bool failed() const { return !fatal.empty() || !error.empty(); }
  const std::string& message() const { return fatal.empty() ? error : fatal; }

  void fail(std::string text, bool is_fatal = true) {
    std::string& slot = is_fatal ? fatal : error;
    if (slot.empty()) slot = text.empty() ? "XML error" : std::move(text);
  }
};

// The reading under way on this thread; libxml2 reports some failures (encoding
// conversion, loading) without a parser context, so the capture is per thread.
thread_local Reading* t_reading = nullptr;

std::string position_suffix(int line, int column) {
  if (line <= 0) return "";
  std::string suffix = " (line " + std::to_string(line);
  if (column > 0) suffix += ", column " + std::to_string(column);
  return suffix + ")";
}

// libxml2's message on one line (some span two), with its position.
std::string describe(const xmlError& error) {
  std::string text(trim_white_space(error.message != nullptr ? error.message : "XML error"));
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text + position_suffix(error.line, error.int2);
}

void capture_error(void* /*data*/, xmlErrorPtr error) {
  if (t_reading == nullptr || error == nullptr) return;
  // Warnings do not make a document unreadable, except the one libxml2 gives for an
  // undeclared entity in a document with an external subset it does not read. A
  // namespace name that is not a valid URI (a blank in it) is reported as an error but
  // breaks no rule of XML or of namespaces.
  if (error->level == XML_ERR_WARNING && error->code != XML_WAR_UNDECLARED_ENTITY) return;
  if (error->code == XML_WAR_NS_URI) return;
  t_reading->fail(describe(*error), error->level == XML_ERR_FATAL);
}

void ignore_generic_error(void* /*data*/, const char* /*format*/, ...) {}

// Nothing is ever loaded from outside the document, whatever the options say.
xmlParserInputPtr refuse_external_load(const char* url, const char* /*id*/,
                                       xmlParserCtxtPtr /*ctxt*/) {
  if (t_reading != nullptr) {
    t_reading->fail(std::string("External resource not loaded: ") + (url ? url : "(no URL)"));
  }
  return nullptr;
}

// "'name'"; built by appending, which keeps g++ 12 free of a false -Wrestrict alarm.
std::string quote(const xmlChar* name) {
  std::string quoted = "'";
  quoted += reinterpret_cast<const char*>(name);
  quoted += '\'';
  return quoted;
}

// An entity reference left in the tree: its entity must be an internal one. An
// external entity is never loaded, so a document referring to one cannot be read.
void check_reference(void* ctx, const xmlChar* name) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  xmlSAX2Reference(ctx, name);
  const xmlEntityPtr entity = xmlGetDocEntity(ctxt->myDoc, name);
  const std::string quoted = quote(name);
  const std::string where = position_suffix(xmlSAX2GetLineNumber(ctx), xmlSAX2GetColumnNumber(ctx));
  if (entity == nullptr) {
    if (t_reading != nullptr) t_reading->fail("Entity " + quoted + " not defined" + where);
    xmlStopParser(ctxt);
  } else if (entity->etype != XML_INTERNAL_GENERAL_ENTITY) {
    if (t_reading != nullptr) {
      t_reading->fail("Reference to external entity " + quoted + " refused" + where);
    }
    xmlStopParser(ctxt);
  }
}

void init_library_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(refuse_external_load);
  });
}

// Routes this thread's libxml2 diagnostics into `reading` for one parse and restores
// the previous handlers afterwards.
class ErrorCapture {
 public:
  explicit ErrorCapture(Reading* reading)
      : previous_reading_(t_reading),
        previous_structured_(xmlStructuredError),
        previous_structured_context_(xmlStructuredErrorContext),
        previous_generic_(xmlGenericError),
        previous_generic_context_(xmlGenericErrorContext) {
    t_reading = reading;
    xmlSetStructuredErrorFunc(nullptr, capture_error);
    xmlSetGenericErrorFunc(nullptr, ignore_generic_error);
  }
  ~ErrorCapture() {
    xmlSetGenericErrorFunc(previous_generic_context_, previous_generic_);
    xmlSetStructuredErrorFunc(previous_structured_context_, previous_structured_);
    t_reading = previous_reading_;
  }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

 private:
  Reading* previous_reading_;
  xmlStructuredErrorFunc previous_structured_;
  void* previous_structured_context_;
  xmlGenericErrorFunc previous_generic_;
  void* previous_generic_context_;
};

struct ParserContextDeleter {
  void operator()(xmlParserCtxtPtr ctxt) const { xmlFreeParserCtxt(ctxt); }
};

struct Frame {
  xmlNodePtr position;  // the next node of a sibling list
  bool in_entity;       // the list is an entity's content
};

// A stack of frames that lives on the C++ stack for the usual depths: walks run once
// per invoice line and per field, so they should not allocate.
class FrameStack {
 public:
  bool empty() const { return size_ == 0; }
  Frame& back() { return size_ <= kInline ? inline_[size_ - 1] : overflow_[size_ - kInline - 1]; }
  void push(Frame frame) {
    if (size_ < kInline) {
      inline_[size_] = frame;
    } else {
      overflow_.push_back(frame);
    }
    ++size_;
  }
  void pop() {
    if (size_ > kInline) overflow_.pop_back();
    --size_;
  }

 private:
  static constexpr std::size_t kInline = 24;
  std::array<Frame, kInline> inline_;
  std::vector<Frame> overflow_;
  std::size_t size_ = 0;
};

// The content nodes (elements, text, CDATA) of an element in order, as the application
// sees them: an entity reference is replaced by its entity's content. Every node read
// inside an entity is charged to the document's budget.
class ContentWalker {
 public:
  ContentWalker(xmlNodePtr first, std::size_t* budget) : budget_(budget) {
    frames_.push({first, false});
  }

  // The next content node, or nullptr at the end.
  xmlNodePtr next() {
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      xmlNodePtr node = frame.position;
      if (node == nullptr) {
        if (frame.in_entity) --entity_depth_;
        frames_.pop();
        continue;
      }
      frame.position = node->next;
      if (entity_depth_ > 0) charge(1);
      switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
          return node;
        case XML_ENTITY_REF_NODE:
          enter_entity(node);
          break;
        default:  // comments, processing instructions
          break;
      }
    }
    return nullptr;
  }

  // Makes the children of `element`, just returned by next(), come next.
  void enter(xmlNodePtr element) { frames_.push({element->children, false}); }

  bool in_entity() const { return entity_depth_ > 0; }

  void charge(std::size_t units) {
    if (units > *budget_) {
      *budget_ = 0;
      throw XmlError("Entity expansion exceeds the limit of this reader");
    }
    *budget_ -= units;
  }

 private:
  void enter_entity(xmlNodePtr reference) {
    // A reference node points at its entity declaration in place of children.
    auto* entity = reinterpret_cast<xmlEntityPtr>(reference->children);
    if (entity == nullptr || entity->type != XML_ENTITY_DECL) {
      throw XmlError("Entity " + quote(reference->name) + " not defined");
    }
    if (entity->etype != XML_INTERNAL_GENERAL_ENTITY) {
      throw XmlError("Reference to external entity " + quote(reference->name) + " refused");
    }
    if (entity->children == nullptr) return;
    frames_.push({entity->children, true});
    ++entity_depth_;
  }

  FrameStack frames_;
  int entity_depth_ = 0;
  std::size_t* budget_;
};

}  // namespace

XmlDocument::XmlDocument(std::string_view bytes) : entity_budget_(kEntityBudget) {
  init_library_once();
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    throw XmlError("Document too large for the XML parser");
  }
  Reading reading;
  {
    ErrorCapture capture(&reading);
    std::unique_ptr<xmlParserCtxt, ParserContextDeleter> ctxt(xmlNewParserCtxt());
    if (ctxt == nullptr) throw std::bad_alloc();
    ctxt->sax->serror = capture_error;
    ctxt->sax->reference = check_reference;
    // An empty view may have no data pointer, which libxml2 refuses before parsing.
    static const char kNothing[] = "";
    const char* data = bytes.data() != nullptr ? bytes.data() : kNothing;
    doc_ = xmlCtxtReadMemory(ctxt.get(), data, static_cast<int>(bytes.size()), nullptr, nullptr,
                             kParseOptions);
    if (doc_ == nullptr || !ctxt->wellFormed) {
      reading.fail(ctxt->lastError.message != nullptr ? describe(ctxt->lastError)
                                                      : "Not well-formed XML");
    }
    if (!reading.failed() && xmlDocGetRootElement(doc_) == nullptr) {
      reading.fail("Document has no root element");
    }
  }
  if (reading.failed()) {
    xmlFreeDoc(doc_);  // accepts nullptr
    doc_ = nullptr;
    throw XmlError(reading.message());
  }
}

XmlDocument::~XmlDocument() { xmlFreeDoc(doc_); }

XmlElement XmlDocument::root() const {
  return XmlElement(xmlDocGetRootElement(doc_), &entity_budget_);
}

std::string_view XmlElement::local_name() const {
  return reinterpret_cast<const char*>(node_->name);
}

std::string XmlElement::expanded_name() const {
  if (node_->ns == nullptr || node_->ns->href == nullptr) return std::string(local_name());
  std::string name = "{";
  name += reinterpret_cast<const char*>(node_->ns->href);
  name += '}';
  name += local_name();
  return name;
}

std::string XmlElement::text() const {
  std::string text;
  ContentWalker walker(node_->children, entity_budget_);
  while (xmlNodePtr node = walker.next()) {
    if (node->type == XML_ELEMENT_NODE) break;
    if (node->content == nullptr) continue;
    const auto* content = reinterpret_cast<const char*>(node->content);
    const std::size_t length = std::strlen(content);
    if (walker.in_entity()) walker.charge(length);
    text.append(content, length);
  }
  return text;
}

void XmlElement::walk(const ElementVisitor& visit, bool descend) const {
  ContentWalker walker(node_->children, entity_budget_);
  while (xmlNodePtr node = walker.next()) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const Walk answer = visit(XmlElement(node, entity_budget_));
    if (answer == Walk::kStop) return;
    if (descend) walker.enter(node);
  }
}

void XmlElement::for_each_child(const ElementVisitor& visit) const { walk(visit, false); }

void XmlElement::for_each_below(const ElementVisitor& visit) const { walk(visit, true); }

namespace {

std::optional<XmlElement> first_named(const XmlElement& start, std::string_view name,
                                      bool descend) {
  std::optional<XmlElement> found;
  const ElementVisitor visit = [&](const XmlElement& element) {
    if (!element.is(name)) return Walk::kContinue;
    found = element;
    return Walk::kStop;
  };
  if (descend) {
    start.for_each_below(visit);
  } else {
    start.for_each_child(visit);
  }
  return found;
}

}  // namespace

std::optional<XmlElement> XmlElement::first_child(std::string_view name) const {
  return first_named(*this, name, false);
}

std::optional<XmlElement> XmlElement::first_below(std::string_view name) const {
  return first_named(*this, name, true);
}

}  // namespace veltrano
