// The product-group catalogue through its routes: listing, creating, renaming and
// deleting groups.
#include <gtest/gtest.h>

#include "group_seeding.h"
#include "models/messages.h"
#include "service_harness.h"

namespace veltrano {
namespace {

using namespace std::string_literals;

using json::Value;
using testing::ArticleSeed;
using testing::group_of;
using testing::Reply;
using testing::seed_article;
using testing::seed_group;
using testing::ServiceHarness;

Value detail(std::string_view message) { return Value{{"detail", message}}; }

// The listing as [name, notizen] pairs, ids left out.
Value names_and_notes(ServiceHarness& h) {
  // Listing rows are [id, name, notizen] arrays, and leaving out the id lets expectations ignore
  // generated ids.
  const Reply reply = h.get("/api/groups");
  EXPECT_EQ(200, reply.status);
  Value pairs = Value::array();
  for (const auto& row : reply.json()) pairs.push_back({row[1], row[2]});
  return pairs;
}

TEST(GroupCatalogueE2E, CreationStoresTheTrimmedNameAndEchoesWhatWasSent) {
  struct Case {
    std::string body;
    std::string stored_name;
    Value stored_notes;
    Value echoed_name;
    Value echoed_notes;
  };
  // The stored name is trimmed, but the answer echoes name and notizen exactly as sent. An empty
  // notizen is stored as null, while ' verzinkt ' keeps its spaces, so only the name is trimmed.
  const Case cases[] = {
      {R"({"name": "  Schrauben  "})", "Schrauben", nullptr, "  Schrauben  ", nullptr},
      {R"({"name": "Dübel", "notizen": ""})", "Dübel", nullptr, "Dübel", ""},
      {R"({"name": "Muttern", "notizen": null})", "Muttern", nullptr, "Muttern", nullptr},
      {R"({"name": "Nägel", "notizen": " verzinkt "})", "Nägel", " verzinkt ", "Nägel",
       " verzinkt "},
      // No-break space, ideographic space and a line feed are white space too.
      {"{\"name\": \"\\u00a0Zangen\\u3000\\n\"}", "Zangen", nullptr, "\u00a0Zangen\u3000\n",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // A fresh harness per case, so the listing holds only the group just created.
    ServiceHarness h;
    const Reply reply = h.post("/api/groups", c.body);
    ASSERT_EQ(200, reply.status) << reply.body;
    const Value answer = reply.json();
    // Members in this order, "name" and "notizen" exactly as sent.
    EXPECT_EQ((Value{{"id", answer["id"]}, {"name", c.echoed_name}, {"notizen", c.echoed_notes}}),
              answer);

    const Value listing = h.get("/api/groups").json();
    ASSERT_EQ(1u, listing.size());
    EXPECT_EQ(Value::array({answer["id"], c.stored_name, c.stored_notes}), listing[0]);
  }
}

TEST(GroupCatalogueE2E, CreationRefusalsWriteNothing) {
  ServiceHarness h;
  ASSERT_EQ(200, h.post("/api/groups", R"({"name": "Schrauben"})"s).status);
  struct Case {
    std::string body;
    std::string_view message;
  };
  // White space of any kind, here a tab and an em space, leaves an empty name. A name that equals
  // an existing one after trimming is taken.
  const Case cases[] = {
      {R"({"name": ""})", messages::kGroupNameEmpty},
      {"{\"name\": \" \\t\\u2003\"}", messages::kGroupNameEmpty},
      {R"({"name": "Schrauben"})", messages::kGroupNameTaken},
      {R"({"name": "  Schrauben "})", messages::kGroupNameTaken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const Reply reply = h.post("/api/groups", c.body);
    EXPECT_EQ(400, reply.status);
    EXPECT_EQ(detail(c.message), reply.json());
  }
  // A missing name or a non-text name fails validation with 422.
  EXPECT_EQ(422, h.post("/api/groups", R"({"notizen": "x"})"s).status);
  EXPECT_EQ(422, h.post("/api/groups", R"({"name": 5})"s).status);
  // None of the refusals wrote anything: only the first Schrauben is listed, still with null
  // notes.
  EXPECT_EQ(Value::array({{"Schrauben", nullptr}}), names_and_notes(h));
}

// In UTF-8, Ä, ä and é share their first byte and differ in the second, which gives the order
// Äpfel, ähre, éclair.
TEST(GroupCatalogueE2E, ListingOrdersByNameWithOnlyAsciiLetterCaseFolded) {
  ServiceHarness h;
  // Names that differ only in case are different groups.
  for (const char* name : {"éclair", "beta", "Äpfel", "Alpha", "Zange", "alpha", "ähre"}) {
    ASSERT_EQ(200, h.post("/api/groups", Value{{"name", name}}).status) << name;
  }
  // "Alpha" before "alpha": equal under LOWER, then in the order they were created.
  // Non-ASCII initials are not folded and come after every ASCII one, in byte order.
  EXPECT_EQ(Value::array({{"Alpha", nullptr},
                          {"alpha", nullptr},
                          {"beta", nullptr},
                          {"Zange", nullptr},
                          {"Äpfel", nullptr},
                          {"ähre", nullptr},
                          {"éclair", nullptr}}),
            names_and_notes(h));
}

TEST(GroupCatalogueE2E, RenameChecksInTheirOrder) {
  ServiceHarness h;
  const auto schrauben = std::to_string(seed_group(h.db(), "Schrauben"));
  seed_group(h.db(), "Muttern");
  struct Case {
    std::string group_id;
    std::string new_name;
    int status;
    Value answer;
  };
  const Value success{{"message", "Success"}};
  // The cases share one harness and run in order, and every refusal leaves Schrauben's name as it
  // was. For 999, Muttern is reported as taken before the missing group is noticed. ' Muttern ' is
  // taken once trimmed. Renaming Schrauben to its own name, or to a case variant of it, succeeds.
  const Case cases[] = {
      // The name is checked before the group is looked up.
      {"999", "  ", 400, detail(messages::kGroupNameEmpty)},
      {"999", "Muttern", 400, detail(messages::kGroupNameTakenByOther)},
      {"999", "Frei", 400, detail(messages::kGroupNotFoundForRename)},
      {schrauben, " Muttern ", 400, detail(messages::kGroupNameTakenByOther)},
      {schrauben, "", 400, detail(messages::kGroupNameEmpty)},
      {"abc", "Frei", 422, nullptr},
      {schrauben, " Schrauben ", 200, success},  // its own name
      {schrauben, "  schrauben", 200, success},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group_id + " -> '" + c.new_name + "'");
    const Reply reply =
        h.post("/api/groups/" + c.group_id + "/rename", Value{{"new_name", c.new_name}});
    EXPECT_EQ(c.status, reply.status);
    if (!c.answer.is_null()) {
      EXPECT_EQ(c.answer, reply.json());
    }
  }
  // The body must carry new_name, and a body with only name fails validation.
  EXPECT_EQ(422, h.post("/api/groups/" + schrauben + "/rename", R"({"name": "x"})"s).status);
}

TEST(GroupCatalogueE2E, RenameKeepsTheNotes) {
  ServiceHarness h;
  // The id comes back as a JSON number, and dump() writes it into the path as plain digits.
  const auto id = h.post("/api/groups", R"({"name": "Alt", "notizen": "Lager 3"})"s).json()["id"];
  const Reply reply = h.post("/api/groups/" + id.dump() + "/rename", R"({"new_name": " Neu "})"s);
  EXPECT_EQ(200, reply.status);
  // Only the trimmed name changes; the notes stay 'Lager 3'.
  EXPECT_EQ(Value::array({{"Neu", "Lager 3"}}), names_and_notes(h));
}

TEST(GroupCatalogueE2E, DeletingAGroupReleasesItsArticlesOnly) {
  ServiceHarness h;
  Database& db = h.db();
  const auto doomed = seed_group(db, "Schrauben");
  const auto kept = seed_group(db, "Muttern");
  const auto a1 = seed_article(db, ArticleSeed().group(doomed));
  const auto a2 = seed_article(db, ArticleSeed().group(doomed));
  const auto other = seed_article(db, ArticleSeed().group(kept));

  const std::string path = "/api/groups/" + std::to_string(doomed);
  // Deleting the group sets its articles' group to null instead of deleting them: all three rows
  // remain, and other keeps Muttern.
  const Reply reply = h.del(path);
  EXPECT_EQ(200, reply.status);
  EXPECT_EQ((Value{{"status", "ok"}}), reply.json());
  EXPECT_EQ(std::nullopt, group_of(db, a1));
  EXPECT_EQ(std::nullopt, group_of(db, a2));
  EXPECT_EQ(kept, group_of(db, other));
  EXPECT_EQ(3, testing::count_rows(db, "SELECT COUNT(*) FROM artikel"));
  EXPECT_EQ(Value::array({{"Muttern", nullptr}}), names_and_notes(h));

  // A second delete finds no group and answers 400. A name in place of the id fails validation
  // with 422 and deletes nothing.
  const Reply again = h.del(path);
  EXPECT_EQ(400, again.status);
  EXPECT_EQ(detail(messages::kGroupNotFoundForDelete), again.json());
  EXPECT_EQ(422, h.del("/api/groups/Muttern").status);
  EXPECT_EQ(Value::array({{"Muttern", nullptr}}), names_and_notes(h));
}

TEST(GroupCatalogueE2E, DeletingEmptyGroupsKeepsEveryGroupInUse) {
  ServiceHarness h;
  Database& db = h.db();
  const auto used = seed_group(db, "Benutzt");
  seed_group(db, "Leer 1");
  seed_group(db, "Leer 2");
  seed_article(db, ArticleSeed().group(used));
  seed_article(db, ArticleSeed());  // an article without a group must not protect the empty ones

  Reply reply = h.del("/api/groups_empty");
  EXPECT_EQ(200, reply.status);
  // Leer 1 and Leer 2 are deleted, while Benutzt is kept because one article uses it.
  EXPECT_EQ((Value{{"deleted", 2}}), reply.json());
  EXPECT_EQ(Value::array({{"Benutzt", nullptr}}), names_and_notes(h));

  reply = h.del("/api/groups_empty");
  // A repeat finds no empty group left.
  EXPECT_EQ((Value{{"deleted", 0}}), reply.json());
}

// A database failure reaches the writing routes as 400 with SQLite's text. A trigger
// stands in for the concurrent writer that would make the write fail after the checks.
TEST(GroupCatalogueE2E, DatabaseFailuresOfWritesAnswer400WithTheirText) {
  ServiceHarness h;
  Database& db = h.db();
  const auto id = std::to_string(seed_group(db, "Schrauben"));
  seed_group(db, "Leer");
  {
    // BEFORE triggers on INSERT, UPDATE and DELETE of produktgruppe make every write abort with
    // 'gesperrt'. The session is committed so the service's connection sees them.
    Session session = db.SessionLocal();
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
      session.execute(std::string("CREATE TRIGGER refuse_") + event + " BEFORE " + event +
                      " ON produktgruppe BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
    }
    session.commit();
  }
  EXPECT_EQ(detail("gesperrt"), h.post("/api/groups", R"({"name": "Neu"})"s).json());
  EXPECT_EQ(detail("gesperrt"),
            h.post("/api/groups/" + id + "/rename", R"({"new_name": "Neu"})"s).json());
  EXPECT_EQ(detail("gesperrt"), h.del("/api/groups/" + id).json());
  // Deleting empty groups would remove Leer, so it also runs into the DELETE trigger.
  const Reply reply = h.del("/api/groups_empty");
  EXPECT_EQ(400, reply.status);
  EXPECT_EQ(detail("gesperrt"), reply.json());
  // Neu was never created and both groups remain, listed in name order.
  EXPECT_EQ(Value::array({{"Leer", nullptr}, {"Schrauben", nullptr}}), names_and_notes(h));
}

}  // namespace
}  // namespace veltrano
