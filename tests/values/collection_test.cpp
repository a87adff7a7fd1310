/*
 * Checks Collection with strings: positions run from 1, a key is optional and unique, and a
 * position outside the range throws. Items come in through Add, Emplace or Adopt, which share one
 * numbering, and a reference to an item must stay valid while more are added. A copied collection
 * has items of its own under the same keys.
 */
#include "sorvalen/collection.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace sorvalen {
namespace {

TEST(CollectionTest, PositionsKeysAndCopies) {
  Collection<std::string> c;
  c.Add("a");
  ASSERT_NE(c.Add("b", "key-b"), nullptr);
  EXPECT_EQ(c.Add("c", "key-b"), nullptr);  // a taken key leaves the collection unchanged
  ASSERT_EQ(c.Count(), 2u);
  EXPECT_EQ(c.Item(1), "a");
  EXPECT_EQ(c.KeyAt(1), "");
  EXPECT_EQ(c.KeyAt(2), "key-b");
  EXPECT_EQ(c.Find("key-b"), &c.Item(2));
  EXPECT_THROW(c.Item(0), std::out_of_range);
  EXPECT_THROW(c.Item(3), std::out_of_range);

  std::string& first = c.Item(1);
  // Enough additions to make storage that relocates its items, such as a plain vector, fail the
  // address check below.
  for (int i = 0; i < 1000; ++i) c.Add(std::to_string(i));
  EXPECT_EQ(&first, &c.Item(1));  // adding never moves earlier items

  Collection<std::string> copy = c;
  copy.Item(1) = "changed";
  EXPECT_EQ(c.Item(1), "a");
  EXPECT_EQ(copy.KeyAt(2), "key-b");
  // Items added after the last keyed one have empty keys too; positions outside throw.
  EXPECT_EQ(copy.KeyAt(1002), "");
  EXPECT_THROW(copy.KeyAt(0), std::out_of_range);
  EXPECT_THROW(copy.KeyAt(1003), std::out_of_range);
}

TEST(CollectionTest, EmplaceBuildsInPlaceAndKeepsKeysApart) {
  Collection<std::string> c;
  c.Emplace() = "first";
  std::string& second = c.Emplace();
  // Written through the reference, which must still be position 2 after two more items follow.
  second = "second";
  ASSERT_NE(c.Add("third", "k"), nullptr);
  c.Emplace() = "fourth";
  ASSERT_EQ(c.Count(), 4u);
  EXPECT_EQ(&second, &c.Item(2));
  EXPECT_EQ(c.Item(4), "fourth");
  EXPECT_EQ(c.KeyAt(2), "");
  EXPECT_EQ(c.KeyAt(3), "k");
  EXPECT_EQ(c.KeyAt(4), "");
  EXPECT_EQ(c.Find("k"), &c.Item(3));
}

TEST(CollectionTest, AdoptKeepsTheObject) {
  Collection<std::string> c;
  c.Add("a");
  auto item = std::make_unique<std::string>("b");
  const std::string* made = item.get();
  EXPECT_EQ(&c.Adopt(std::move(item)), made);  // the very object, not a copy
  ASSERT_EQ(c.Count(), 2u);
  EXPECT_EQ(c.Item(2), "b");
  EXPECT_EQ(c.KeyAt(2), "");
  // The null pointer is refused without storing anything, so the count stays 2.
  EXPECT_THROW(c.Adopt(nullptr), std::invalid_argument);
  EXPECT_EQ(c.Count(), 2u);
}

}  // namespace
}  // namespace sorvalen
