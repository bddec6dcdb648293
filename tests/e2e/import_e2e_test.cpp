// The import through the real server: the register routes, the insert route, the
// alert routes and the upload with its temporary file, serialisation and multipart
// framing.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <thread>

#include "invoice_xml.h"
#include "service_harness.h"
#include "sql_rows.h"

namespace veltrano {
namespace {

using testing::invoice_xml;
using testing::InvoiceLineXml;
using testing::Reply;
using testing::ServiceHarness;
using testing::TempDir;

// Both helpers take plain SQL; rows returns one line per row, with "|" between columns and NULL
// written as the word NULL.
std::string rows(Database& db, std::string_view sql) { return testing::rows_text(db, sql); }
void exec(Database& db, std::string_view sql) { testing::exec_sql(db, sql); }

// Two invoice lines, the second with an empty article code; the upload tests expect both rows from
// it.
const std::string kInvoice = invoice_xml("Ditta Srl", "FT-1", "2025-03-01",
                                         {{"A1", "Rohr 20mm", 2, 10.0}, {"", "Bogen", 1, 4.5}});

// Points TMPDIR at `folder` for the life of the object.
class TmpdirOverride {
 public:
  // Saves any previous TMPDIR before overwriting it, so the destructor can restore it. The upload
  // tests below expect the server's temporary file to land in this folder.
  explicit TmpdirOverride(const std::filesystem::path& folder) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  // Restores the saved value, or removes the variable when none was set before, so later tests see
  // the original environment.
  ~TmpdirOverride() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  // Empty when TMPDIR was unset on construction.
  std::optional<std::string> old_;
};

// Compares the first entry with the end iterator. A missing folder throws rather than counting as
// empty.
bool folder_is_empty(const std::filesystem::path& folder) {
  return std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator();
}

TEST(RegisterRoutes, CountTestAndRegister) {
  ServiceHarness service;
  EXPECT_EQ(R"({"count": 0})", service.get("/api/system/processed_count").body);

  // The unknown "extra" member is ignored and the registration still succeeds.
  Reply reply =
      service.post("/api/files/processed",
                   json::Value{{"filename", "a.xml"}, {"import_date", "2025-01-02"}, {"extra", 1}});
  EXPECT_EQ(200, reply.status);
  EXPECT_EQ(R"({"status": "success"})", reply.body);
  // Again, and a name alone: the first time stays, the second has no time.
  EXPECT_EQ(200, service
                     .post("/api/files/processed",
                           json::Value{{"filename", "a.xml"}, {"import_date", "2026"}})
                     .status);
  EXPECT_EQ(200, service.post("/api/files/processed", json::Value{{"filename", "b.xml"}}).status);
  EXPECT_EQ("a.xml|2025-01-02\nb.xml|NULL\n",
            rows(service.db(), "SELECT filename, processed_at FROM processed_files ORDER BY id"));
  EXPECT_EQ(R"({"count": 2})", service.get("/api/system/processed_count").body);

  // The lookup matches the stored name exactly: another letter case, or a leading space (%20
  // decoded), is not found.
  EXPECT_EQ(R"({"processed": true})", service.get("/api/files/processed?filename=a.xml").body);
  EXPECT_EQ(R"({"processed": false})", service.get("/api/files/processed?filename=A.xml").body);
  EXPECT_EQ(R"({"processed": false})", service.get("/api/files/processed?filename=%20a.xml").body);
  // A missing filename parameter is refused by validation (422) rather than answered false.
  EXPECT_EQ(422, service.get("/api/files/processed").status);
}

TEST(RegisterRoutes, RegistrationFailuresStoreNothing) {
  ServiceHarness service;
  // Each body is an object, so it passes validation and fails while storing (500 with the generic
  // detail). Only the non-object body below is refused with 422.
  const std::string bodies[] = {
      R"({"import_date": "2025-01-02"})",  // no name: the not-null rule
      R"({"filename": null})",
      R"({"filename": 7})",  // not a text
      R"({"filename": "c.xml", "import_date": 20250102})",
  };
  for (const auto& body : bodies) {
    const Reply reply = service.post("/api/files/processed", body);
    EXPECT_EQ(500, reply.status) << body;
    EXPECT_EQ(R"({"detail": "Internal Server Error"})", reply.body) << body;
  }
  EXPECT_EQ(422, service.post("/api/files/processed", std::string("[1]")).status);
  EXPECT_EQ("0\n", rows(service.db(), "SELECT COUNT(*) FROM processed_files"));
}

// The insert route writes a client's parsed rows directly and leaves processed_files untouched.
TEST(InsertRoute, StoresAClientsRecordWithoutRegisteringIt) {
  ServiceHarness service;
  const auto body = json::Value::parse(R"({
    "filename": "eigen.xml",
    "parsed": {"lieferant": "Ditta", "rechnungsnummer": "7",
               "artikel": [{"beschreibung": "Rohr", "nettopreis": 3.33333, "menge": 2},
                           {"artikelkodex": "K", "unbekannt": true}]}})");
  const Reply reply = service.post("/api/articles/insert", body);
  EXPECT_EQ(200, reply.status);
  EXPECT_EQ(R"({"status": "ok"})", reply.body);
  // Traced: "Rohr" is normalised to "rohr" and the price is kept unrounded. The second article
  // gets an empty normalised text but NULL for absent members, and its unknown member "unbekannt"
  // is dropped.
  EXPECT_EQ(
      "eigen.xml|Ditta|7|NULL|NULL|Rohr|rohr|2|3.33333\n"
      "eigen.xml|Ditta|7|NULL|K|NULL||NULL|NULL\n",
      rows(service.db(),
           "SELECT filename, lieferant, rechnungsnummer, rechnungsdatum, artikelkodex, "
           "beschreibung, beschreibung_norm, menge, nettopreis FROM artikel"));
  EXPECT_EQ("0\n", rows(service.db(), "SELECT COUNT(*) FROM processed_files"));

  // A null file name is stored as null; a missing "artikel" is an empty list.
  EXPECT_EQ(200,
            service
                .post("/api/articles/insert", json::Value::parse(R"({"filename": null, "parsed": {
                                "artikel": [{"beschreibung": "x"}]}})"))
                .status);
  // An empty "parsed" adds no rows, so the check below finds only three filenames.
  EXPECT_EQ(200, service
                     .post("/api/articles/insert",
                           json::Value::parse(R"({"filename": "leer.xml", "parsed": {}})"))
                     .status);
  EXPECT_EQ("eigen.xml\neigen.xml\nNULL\n",
            rows(service.db(), "SELECT filename FROM artikel ORDER BY id"));
}

TEST(InsertRoute, MissingMembersAndWrongTypesStoreNothing) {
  ServiceHarness service;
  // Several bodies put a bad article after a good one. The final count of 0 shows that a failing
  // body stores none of its rows.
  const char* bodies[] = {
      R"({"parsed": {"artikel": [{"beschreibung": "a"}]}})",  // no filename
      R"({"filename": "x.xml"})",                             // no parsed
      R"({"filename": "x.xml", "parsed": null})",
      R"({"filename": "x.xml", "parsed": [1]})",
      R"({"filename": 5, "parsed": {"artikel": []}})",
      R"({"filename": "x.xml", "parsed": {"artikel": {"beschreibung": "a"}}})",
      R"({"filename": "x.xml", "parsed": {"artikel": [{"beschreibung": "a"}, 7]}})",
      R"({"filename": "x.xml", "parsed": {"artikel": [{"beschreibung": "a"},
                                                      {"beschreibung": 12}]}})",
      R"({"filename": "x.xml", "parsed": {"artikel": [{"beschreibung": "a"},
                                                      {"menge": "2"}]}})",
      R"({"filename": "x.xml", "parsed": {"artikel": [{"nettopreis": true}]}})",
      R"({"filename": "x.xml", "parsed": {"lieferant": ["L"], "artikel": []}})",
  };
  for (const char* body : bodies) {
    EXPECT_EQ(500, service.post("/api/articles/insert", std::string(body)).status) << body;
  }
  EXPECT_EQ("0\n", rows(service.db(), "SELECT COUNT(*) FROM artikel"));
}

TEST(AlertRoutes, ListAndDismiss) {
  ServiceHarness service;
  // ASSERT_EQ inside the lambda returns only from the lambda, so a failed insert still lets the
  // test go on.
  const auto insert = [&](double price) {
    json::Value body{
        {"filename", "f.xml"},
        {"parsed",
         {{"lieferant", "L"},
          {"artikel",
           json::Value::array(
               {{{"artikelkodex", "A"}, {"beschreibung", "Rohr"}, {"nettopreis", price}}})}}}};
    ASSERT_EQ(200, service.post("/api/articles/insert", body).status);
  };
  // Same code and description at 1.0 and then 3.33333, so only the second row (id 2) is flagged.
  insert(1.0);
  insert(3.33333);

  Reply reply = service.get("/api/articles/alerts");
  ASSERT_EQ(200, reply.status);
  const json::Value alerts = reply.json()["alerts"];
  ASSERT_EQ(1u, alerts.size());
  std::vector<std::string> members;
  for (const auto& [name, value] : alerts[0].items()) members.push_back(name);
  EXPECT_THAT(members,
              ::testing::ElementsAre("id", "lieferant", "beschreibung", "nettopreis", "reason"));
  EXPECT_EQ(2, alerts[0]["id"].get<int>());
  // The alert rounds the stored 3.33333 to four places. The reason uses two places and the rise
  // (3.33333 - 1) / 1 ≈ 233%.
  EXPECT_EQ(3.3333, alerts[0]["nettopreis"].get<double>());
  EXPECT_EQ("Preis stieg von 1.00 € auf 3.33 € (+233%)", alerts[0]["reason"].get<std::string>());

  EXPECT_EQ(R"({"status": "ok"})",
            service.post("/api/articles/alerts/2/dismiss", std::string()).body);
  // Dismissing an unknown id still answers ok. A non-numeric id is refused by the path validation.
  EXPECT_EQ(R"({"status": "ok"})",
            service.post("/api/articles/alerts/99/dismiss", std::string()).body);
  EXPECT_EQ(422, service.post("/api/articles/alerts/zwei/dismiss", std::string()).status);
  EXPECT_EQ(R"({"alerts": []})", service.get("/api/articles/alerts").body);
  // Dismissing clears only the flag; the reason text stays on the row.
  EXPECT_EQ("0|Preis stieg von 1.00 € auf 3.33 € (+233%)\n",
            rows(service.db(),
                 "SELECT has_price_alert, price_alert_reason FROM artikel "
                 "WHERE id = 2"));
}

TEST(Upload, ImportsOnceThenSkips) {
  ServiceHarness service;
  // An upper-case ".XML" extension and a space in the name are accepted, and the name is stored
  // exactly as sent.
  Reply reply = service.upload("/api/upload", "Rechnung 1.XML", kInvoice);
  EXPECT_EQ(200, reply.status);
  EXPECT_EQ(R"({"status": "success", "message": "Rechnung 1.XML erfolgreich importiert"})",
            reply.body);
  // The empty article code from the XML is stored as an empty text, not NULL, and descriptions are
  // lower-cased into beschreibung_norm.
  EXPECT_EQ(
      "Rechnung 1.XML|Ditta Srl|FT-1|2025-03-01|DDT-1|A1|Rohr 20mm|rohr 20mm|2|10\n"
      "Rechnung 1.XML|Ditta Srl|FT-1|2025-03-01|DDT-1||Bogen|bogen|1|4.5\n",
      rows(service.db(),
           "SELECT filename, lieferant, rechnungsnummer, rechnungsdatum, lieferscheinnummer, "
           "artikelkodex, beschreibung, beschreibung_norm, menge, nettopreis FROM artikel"));
  // Expects an ISO timestamp with "T", an optional six-digit fraction, and the newline added by
  // rows.
  const std::string processed_at = rows(
      service.db(), "SELECT processed_at FROM processed_files WHERE filename = 'Rechnung 1.XML'");
  EXPECT_TRUE(
      std::regex_match(processed_at, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?\n)")))
      << processed_at;

  // A registered name is skipped whatever the content; nothing is read or stored.
  reply = service.upload("/api/upload", "Rechnung 1.XML", "kein XML");
  EXPECT_EQ(200, reply.status);
  EXPECT_EQ(
      R"({"status": "skipped", "message": "Die Datei Rechnung 1.XML wurde bereits importiert."})",
      reply.body);
  // Another letter case is another name.
  EXPECT_EQ(200, service.upload("/api/upload", "rechnung 1.xml", kInvoice).status);
  EXPECT_EQ("Rechnung 1.XML|2\nrechnung 1.xml|2\n",
            rows(service.db(), "SELECT filename, COUNT(*) FROM artikel GROUP BY filename"));
  EXPECT_EQ(R"({"count": 2})", service.get("/api/system/processed_count").body);
}

TEST(Upload, RefusalsStoreAndRegisterNothing) {
  ServiceHarness service;
  // Only names ending in an .xml extension pass. A missing extension, an empty name, an extra
  // ".p7m", a truncated extension or a trailing space are each refused.
  for (const char* name : {"rechnung", "", "rechnung.xml.p7m", "rechnung.xm", "rechnung.xml "}) {
    const Reply reply = service.upload("/api/upload", name, kInvoice);
    EXPECT_EQ(400, reply.status) << name;
    EXPECT_EQ(R"({"detail": "Nur XML-Dateien sind erlaubt"})", reply.body) << name;
  }
  // Content that is not XML, is empty, or is XML without an invoice fails parsing with the same
  // 400 detail.
  for (const std::string& content :
       {std::string("kein XML"), std::string(), std::string("<?xml version=\"1.0\"?><leer/>")}) {
    const Reply reply = service.upload("/api/upload", "kaputt.xml", content);
    EXPECT_EQ(400, reply.status) << content;
    EXPECT_EQ(R"({"detail": "XML konnte nicht verarbeitet werden."})", reply.body) << content;
  }
  // The fourth argument sends the file under another form field name, which the route refuses as
  // invalid (422).
  EXPECT_EQ(422, service.upload("/api/upload", "a.xml", kInvoice, "datei").status);
  EXPECT_EQ("0|0\n", rows(service.db(),
                          "SELECT (SELECT COUNT(*) FROM artikel), "
                          "(SELECT COUNT(*) FROM processed_files)"));
}

TEST(Upload, EmptyOrFullyBlacklistedInvoicesAreRegistered) {
  ServiceHarness service;
  // The blacklist entry "fracht" must catch the line "FRACHT " below, so the match ignores letter
  // case and the trailing space.
  exec(service.db(), "INSERT INTO import_blacklist (beschreibung_text) VALUES ('fracht')");
  const Reply empty =
      service.upload("/api/upload", "leer.xml", invoice_xml("L", "1", "2025-01-01", {}));
  EXPECT_EQ(R"({"status": "success", "message": "leer.xml erfolgreich importiert"})", empty.body);
  const Reply listed = service.upload("/api/upload", "fracht.xml",
                                      invoice_xml("L", "2", "2025-01-01", {{"", "FRACHT ", 1, 9}}));
  EXPECT_EQ(200, listed.status);
  EXPECT_EQ("0\n", rows(service.db(), "SELECT COUNT(*) FROM artikel"));
  // Both files count as imported even though neither stored an article, so re-uploading them would
  // be skipped.
  EXPECT_EQ("leer.xml\nfracht.xml\n",
            rows(service.db(), "SELECT filename FROM processed_files ORDER BY id"));
}

TEST(Upload, NameWithPathCharactersIsKeptAsSentAndNeverUsedAsPath) {
  ServiceHarness service;
  TempDir scratch;
  TmpdirOverride tmpdir(scratch.path());
  const std::string name = "../../ordner/Rechnung.xml";
  const Reply reply = service.upload("/api/upload", name, kInvoice);
  EXPECT_EQ(200, reply.status);
  EXPECT_EQ("success", reply.json()["status"]);
  EXPECT_EQ(name + " erfolgreich importiert", reply.json()["message"]);
  EXPECT_EQ(name + "\n" + name + "\n", rows(service.db(), "SELECT filename FROM artikel"));
  EXPECT_TRUE(folder_is_empty(scratch.path()));
  // The name is stored verbatim in both rows, the temporary folder is left empty, and no "ordner"
  // folder appears next to it.
  EXPECT_FALSE(std::filesystem::exists(scratch.path().parent_path() / "ordner"));
}

// Each outcome — success, skip, parse refusal and failed insertion — must leave the temporary
// folder empty.
TEST(Upload, TemporaryFileIsGoneAfterEveryAnswer) {
  ServiceHarness service;
  TempDir scratch;
  TmpdirOverride tmpdir(scratch.path());
  EXPECT_EQ(200, service.upload("/api/upload", "a.xml", kInvoice).status);
  EXPECT_TRUE(folder_is_empty(scratch.path()));
  EXPECT_EQ(200, service.upload("/api/upload", "a.xml", kInvoice).status);  // skipped
  EXPECT_TRUE(folder_is_empty(scratch.path()));
  EXPECT_EQ(400, service.upload("/api/upload", "b.xml", "kein XML").status);
  EXPECT_TRUE(folder_is_empty(scratch.path()));
  // A failing insertion (a trigger refuses the rows) is a logged 500.
  exec(service.db(),
       "CREATE TRIGGER refuse BEFORE INSERT ON artikel "
       "BEGIN SELECT RAISE(ABORT, 'Zeile abgelehnt'); END");
  ::testing::internal::CaptureStderr();
  const Reply failed = service.upload("/api/upload", "c.xml", kInvoice);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(500, failed.status);
  EXPECT_EQ(R"({"detail": "Zeile abgelehnt"})", failed.body);
  EXPECT_THAT(log, ::testing::HasSubstr(" - ERROR - Fehler beim Upload: Zeile abgelehnt\n"));
  EXPECT_TRUE(folder_is_empty(scratch.path()));
  EXPECT_EQ(R"({"processed": false})", service.get("/api/files/processed?filename=c.xml").body);
}

TEST(Upload, UnusableTemporaryFolderIsALogged500) {
  ServiceHarness service;
  TempDir scratch;
  // TMPDIR points at a folder that does not exist, so writing the temporary file fails before
  // anything is parsed or stored.
  TmpdirOverride tmpdir(scratch.path() / "fehlt");
  ::testing::internal::CaptureStderr();
  const Reply reply = service.upload("/api/upload", "a.xml", kInvoice);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(500, reply.status);
  const std::string detail = reply.json()["detail"];
  EXPECT_THAT(detail, ::testing::StartsWith("Temporäre Datei kann nicht geschrieben werden: "));
  // The log line carries the same detail text that the client receives.
  EXPECT_THAT(log, ::testing::HasSubstr("Fehler beim Upload: " + detail));
  EXPECT_EQ(R"({"processed": false})", service.get("/api/files/processed?filename=a.xml").body);
}

// Each round uses a fresh name, so one of the two parallel uploads must import it and the other
// must be skipped. The row count of 2 (the invoice's two lines) shows it was stored once.
TEST(Upload, ConcurrentUploadsOfOneNewNameImportItOnce) {
  ServiceHarness service;
  for (int round = 0; round < 5; ++round) {
    const std::string name = "gleich-" + std::to_string(round) + ".xml";
    Reply first, second;
    std::thread a([&] { first = service.upload("/api/upload", name, kInvoice); });
    std::thread b([&] { second = service.upload("/api/upload", name, kInvoice); });
    a.join();
    b.join();
    ASSERT_EQ(200, first.status);
    ASSERT_EQ(200, second.status);
    std::vector<std::string> statuses = {first.json()["status"], second.json()["status"]};
    EXPECT_THAT(statuses, ::testing::UnorderedElementsAre("success", "skipped"));
    EXPECT_EQ("2\n",
              rows(service.db(), "SELECT COUNT(*) FROM artikel WHERE filename = '" + name + "'"));
  }
}

// A multipart request whose header block is `header_size` bytes long, sent in one write
// on a raw socket; returns the answer's status.
int upload_with_header_size(int port, std::size_t header_size, const std::string& filename) {
  // Builds a single-file multipart body with a fixed boundary, then a header block padded by an
  // extra "X-Fuellung" header.
  const std::string boundary = "----WebKitFormBoundary7MA4YWxkTrZu0gW";
  const std::string body =
      "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
      filename + "\"\r\nContent-Type: text/xml\r\n\r\n" + kInvoice + "\r\n--" + boundary + "--\r\n";
  const std::string head =
      "POST /api/upload HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
      "Content-Type: multipart/form-data; boundary=" +
      boundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nX-Fuellung: ";
  const std::string end = "\r\n\r\n";
  // The padding makes head, padding and the closing blank line add up to exactly header_size
  // bytes.
  std::string request = head + std::string(header_size - head.size() - end.size(), 'f') + end;
  // Any other length reports -1, which fails the caller's comparison with 200.
  if (request.size() != header_size) return -1;
  request += body;

  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
  ::close(fd);
  // The status sits right after "HTTP/1.1 ", so in "HTTP/1.1 200 OK" characters 9 to 11 give 200.
  // An answer of 12 bytes or fewer yields -1.
  return answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : -1;
}

TEST(Upload, HeaderBlockJustShortOfFourKibibytesIsAccepted) {
  // The library reads 4,096-byte blocks; with these sizes the body's first piece is
  // shorter than the opening boundary line (up to 4,095 bytes), or just long enough.
  ServiceHarness service;
  // Every size uses its own file name, so none of the uploads is skipped as already imported.
  for (std::size_t size = 4040; size <= 4100; ++size) {
    EXPECT_EQ(
        200, upload_with_header_size(service.port(), size, "kopf-" + std::to_string(size) + ".xml"))
        << size;
  }
  // 4100 - 4040 + 1 = 61 uploads, each registered once.
  EXPECT_EQ("61\n", rows(service.db(), "SELECT COUNT(*) FROM processed_files"));
}

}  // namespace
}  // namespace veltrano
