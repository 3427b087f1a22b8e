// The layout questions of a view: its leading blank pages, last system and last page.
#include "score/TaviPage.h"
#include "score/TaviPartView.h"

twobyte TaviStaffView::CountLeadingBlankPages() const {
    const TaviViewSwitch inView(*this);
    TaviPage page(TaviPage::kNoPage);
    page.InitNew(-1);
    twobyte blank = 0;
    while (page.LoadNext() && page.IsBlank() && blank < INT16_MAX)
        ++blank;
    return blank;
}

twobyte TaviStaffView::LastSystemInView() const {
    const TaviViewSwitch inView(*this);
    return twobyte(TaviPage::LastSystemNum());
}

twobyte TaviStaffView::LastPageInView() const {
    const TaviViewSwitch inView(*this);
    return twobyte(TaviPage::LastPageInView());
}
