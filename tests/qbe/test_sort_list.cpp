// The dialog's sort list: adding a column once, the direction radio, moving and deleting entries.
#include "qbe/sort_list.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

using namespace veltra::qbe;

namespace {

TEST(SortList, OrdenarAddsEachColumnOnce) {
    SortList l;
    EXPECT_TRUE(l.Ordenar("A.COD_EMPL", true));
    EXPECT_TRUE(l.Ordenar("NOM_EMPL", false));
    EXPECT_FALSE(l.Ordenar("A.COD_EMPL", false));
    EXPECT_EQ(l.entries(), (QStringList{"A.COD_EMPL - DESC", "NOM_EMPL - ASC"}));
    EXPECT_EQ(l.selected(), 1);
}

TEST(SortList, DirectionRewritesTheSelectedEntry) {
    SortList l;
    l.Ordenar("A", false);
    l.Ordenar("B", false);
    l.setSelected(0);
    l.setDescending(true);
    EXPECT_EQ(l.entries(), (QStringList{"A - DESC", "B - ASC"}));
    l.setDescending(false);
    EXPECT_EQ(l.entries(), (QStringList{"A - ASC", "B - ASC"}));
}

TEST(SortList, PriorityAndDeletion) {
    SortList l;
    for (const char* c : {"A", "B", "C"}) l.Ordenar(c, false);
    l.setSelected(0);
    l.AumentarPrioridad();  // the first stays first
    EXPECT_EQ(l.entries().first(), "A - ASC");
    l.DisminuirPrioridad();
    EXPECT_EQ(l.entries(), (QStringList{"B - ASC", "A - ASC", "C - ASC"}));
    EXPECT_EQ(l.selected(), 1);
    l.setSelected(2);
    l.DisminuirPrioridad();  // the last stays last
    EXPECT_EQ(l.entries().last(), "C - ASC");
    l.AumentarPrioridad();
    EXPECT_EQ(l.entries(), (QStringList{"B - ASC", "C - ASC", "A - ASC"}));
    l.EliminarElemento();
    EXPECT_EQ(l.entries(), (QStringList{"B - ASC", "A - ASC"}));
    l.EliminarElemento();  // no selection now: nothing happens
    EXPECT_EQ(l.entries().size(), 2);
    l.limpiarLb();
    EXPECT_TRUE(l.isEmpty());
}

}  // namespace
