// The preview window on GTK 3, inside the windowing module. It knows pages
// only as the document gives them: a count, sizes, and painting by the core.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "modules/gtk/gui_gtk.h"
#include "texts/texts.h"

namespace virelo::modules::gtk {
namespace {

// Taken off twice in each direction when Scale fits the page, added back twice in UpdateSize, and
// used by OnDraw as the sheet's smallest offset; the three must agree or a fitted sheet is cut
// off.
constexpr double kPad = 16;  // grey border around the sheet, in device pixels
constexpr double kZoomStep = 1.25;
constexpr guint kRefreshMs = 250;  // how often a preview that follows its files asks for new pages

// FitPage and FitWidth have their scale worked out anew from the scroller's size each time it is
// asked for; Fixed uses the stored scale_.
enum class Zoom { FitPage, FitWidth, Fixed };

// Holds the preview's state and its widgets. Show builds the window and starts the refresh timer;
// from then on signal handlers and the timer drive it, with the object itself as their user data,
// so it must neither move nor die while they are connected. Page changes go through GoTo and zoom
// changes through SetZoom; both end in UpdateSize, which queues the redraw that OnDraw answers.
class PreviewWindow {
 public:
  explicit PreviewWindow(const VireloPreviewDocument& document) : doc_(document) {}
  ~PreviewWindow() {
    // OnRefresh never ends its own timer, so the source is still live here and would fire on a
    // dead object if it were left.
    if (refresher_) g_source_remove(refresher_);
    // The "destroy" handler clears window_, so a window the user has closed is not destroyed a
    // second time.
    if (!window_) return;
    // A window left behind on a lost display must not call back into this
    // object should the host run the loop again.
    if (DisplayLost()) Disconnect(window_, this);
    Destroy(window_);
  }

  void Show(const char* title) {
    // At least 1 even for an empty document: GoTo clamps to 0..pages_ - 1, and std::clamp is
    // undefined when the upper bound is below the lower.
    pages_ = std::max(1, doc_.page_count(doc_.self));
    Build(title);
    // Must follow Build, since it writes to the entry, the label and the scroller made there.
    GoTo(0);
    gtk_widget_show_all(window_);
    // A document without a refresh function is never polled, and refresher_ stays 0.
    if (doc_.refresh) refresher_ = g_timeout_add(kRefreshMs, OnRefresh, this);
  }

  bool Closed() const { return closed_; }

 private:
  GtkWidget* Button(GtkWidget* box, const char* icon, const char* tip, const char* name, GCallback handler) {
    GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_LARGE_TOOLBAR);
    gtk_widget_set_tooltip_text(button, tip);
    gtk_widget_set_name(button, name);
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    g_signal_connect(button, "clicked", handler, this);
    gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
    return button;
  }

  // Has the signature of a GtkCallback so that it can hand itself to gtk_container_forall and walk
  // the whole widget tree. Handlers are matched by their user data, so a new signal connected with
  // something other than this would be missed.
  static void Disconnect(GtkWidget* widget, gpointer self) {
    g_signal_handlers_disconnect_by_data(widget, self);
    if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), Disconnect, self);
  }

  static void Separator(GtkWidget* box) {
    gtk_box_pack_start(GTK_BOX(box), gtk_separator_new(GTK_ORIENTATION_VERTICAL), FALSE, FALSE, 6);
  }

  void Build(const std::string& title) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window_, "virelo-preview");
    title_ = title;
    gtk_window_set_title(GTK_WINDOW(window_), title.empty() ? texts::kPreviewTitle : title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), 900, 700);
    gtk_window_maximize(GTK_WINDOW(window_));
    // Runs however the window goes away. closed_ ends the loop in RunPreview; a null window_ tells
    // later code that the child widgets are gone too, as their own pointers are not cleared.
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       auto* w = static_cast<PreviewWindow*>(self);
                       w->closed_ = true;
                       w->window_ = nullptr;
                     }),
                     this);
    // A handler on the window sees a key before GTK passes it to the focused widget, so what OnKey
    // consumes never reaches the page entry.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);

    GtkWidget* vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_), vbox);
    GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    gtk_container_set_border_width(GTK_CONTAINER(bar), 4);
    gtk_box_pack_start(GTK_BOX(vbox), bar, FALSE, FALSE, 0);

    Button(bar, "go-first", texts::kFirstPage, "virelo-first", G_CALLBACK(+[](GtkButton*, gpointer s) {
             static_cast<PreviewWindow*>(s)->GoTo(0);
           }));
    Button(bar, "go-previous", texts::kPreviousPage, "virelo-previous", G_CALLBACK(+[](GtkButton*, gpointer s) {
             auto* w = static_cast<PreviewWindow*>(s);
             w->GoTo(w->current_ - 1);
           }));
    entry_ = gtk_entry_new();
    gtk_widget_set_name(entry_, "virelo-page-entry");
    gtk_entry_set_width_chars(GTK_ENTRY(entry_), 5);
    gtk_entry_set_alignment(GTK_ENTRY(entry_), 1.0);
    g_signal_connect(entry_, "activate", G_CALLBACK(+[](GtkEntry* e, gpointer s) {
                       auto* w = static_cast<PreviewWindow*>(s);
                       // Anything but a number keeps the page and shows its number again.
                       char* end = nullptr;
                       // The whole text must be a number: "7" goes to index 6, while "", "abc" and
                       // "3x" fail the test on end and keep the page. The clamp comes before the
                       // cast so that a huge value still fits an int; with 12 pages "999" becomes
                       // index 998, which GoTo brings down to 11.
                       const long n = std::strtol(gtk_entry_get_text(e), &end, 10);
                       const bool number = end != gtk_entry_get_text(e) && *end == '\0';
                       w->GoTo(number ? static_cast<int>(std::clamp<long>(n, 1, 1 << 30)) - 1 : w->current_);
                     }),
                     this);
    gtk_box_pack_start(GTK_BOX(bar), entry_, FALSE, FALSE, 2);
    Button(bar, "go-next", texts::kNextPage, "virelo-next", G_CALLBACK(+[](GtkButton*, gpointer s) {
             auto* w = static_cast<PreviewWindow*>(s);
             w->GoTo(w->current_ + 1);
           }));
    Button(bar, "go-last", texts::kLastPage, "virelo-last", G_CALLBACK(+[](GtkButton*, gpointer s) {
             auto* w = static_cast<PreviewWindow*>(s);
             w->GoTo(w->pages_ - 1);
           }));
    label_ = gtk_label_new("");
    gtk_widget_set_name(label_, "virelo-page-label");
    gtk_box_pack_start(GTK_BOX(bar), label_, FALSE, FALSE, 8);
    Separator(bar);
    Button(bar, "zoom-fit-best", texts::kFitPage, "virelo-fit-page", G_CALLBACK(+[](GtkButton*, gpointer s) {
             static_cast<PreviewWindow*>(s)->SetZoom(Zoom::FitPage, 1);
           }));
    Button(bar, "object-flip-horizontal", texts::kFitWidth, "virelo-fit-width",
           G_CALLBACK(+[](GtkButton*, gpointer s) { static_cast<PreviewWindow*>(s)->SetZoom(Zoom::FitWidth, 1); }));
    Button(bar, "zoom-original", texts::kActualSize, "virelo-zoom-100", G_CALLBACK(+[](GtkButton*, gpointer s) {
             static_cast<PreviewWindow*>(s)->SetZoom(Zoom::Fixed, ScreenScale());
           }));
    Button(bar, "zoom-out", texts::kZoomOut, "virelo-zoom-out", G_CALLBACK(+[](GtkButton*, gpointer s) {
             static_cast<PreviewWindow*>(s)->ZoomBy(1 / kZoomStep);
           }));
    Button(bar, "zoom-in", texts::kZoomIn, "virelo-zoom-in", G_CALLBACK(+[](GtkButton*, gpointer s) {
             static_cast<PreviewWindow*>(s)->ZoomBy(kZoomStep);
           }));
    Separator(bar);
    Button(bar, "document-print", texts::kPrint, "virelo-print", G_CALLBACK(+[](GtkButton*, gpointer s) {
             static_cast<PreviewWindow*>(s)->Print();
           }));
    Button(bar, "document-save-as", texts::kSaveAsPdf, "virelo-save", G_CALLBACK(+[](GtkButton*, gpointer s) {
             static_cast<PreviewWindow*>(s)->SaveAs();
           }));
    printed_ = gtk_label_new("");
    gtk_widget_set_name(printed_, "virelo-print-status");
    gtk_box_pack_start(GTK_BOX(bar), printed_, FALSE, FALSE, 8);
    followed_ = gtk_label_new("");
    gtk_widget_set_name(followed_, "virelo-follow-status");
    gtk_label_set_ellipsize(GTK_LABEL(followed_), PANGO_ELLIPSIZE_END);
    gtk_label_set_xalign(GTK_LABEL(followed_), 0);
    gtk_box_pack_start(GTK_BOX(bar), followed_, TRUE, TRUE, 8);
    Separator(bar);
    Button(bar, "window-close", texts::kClose, "virelo-close", G_CALLBACK(+[](GtkButton*, gpointer s) {
             auto* w = static_cast<PreviewWindow*>(s);
             // Only asks for the close; the window is destroyed later from the main loop, and the
             // "destroy" handler then records it.
             if (w->window_) gtk_window_close(GTK_WINDOW(w->window_));
           }));

    scroller_ = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_box_pack_start(GTK_BOX(vbox), scroller_, TRUE, TRUE, 0);
    area_ = gtk_drawing_area_new();
    gtk_widget_set_name(area_, "virelo-page");
    // A drawing area gets no scroll events unless they are asked for, and OnScroll would never
    // run.
    gtk_widget_add_events(area_, GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
    gtk_container_add(GTK_CONTAINER(scroller_), area_);
    g_signal_connect(area_, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(area_, "scroll-event", G_CALLBACK(OnScroll), this);
    // The fitting scales depend on the scroller's size, so they are worked out again at each
    // allocation.
    g_signal_connect(scroller_, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer s) {
                       static_cast<PreviewWindow*>(s)->UpdateSize();
                     }),
                     this);
  }

  // Pixels per point at actual size: 96 dpi gives 96 / 72 = 1.33. GDK reports -1 when no
  // resolution is set, and 96 is used then.
  static double ScreenScale() {
    const double dpi = gdk_screen_get_resolution(gdk_screen_get_default());
    return (dpi > 0 ? dpi : 96.0) / 72.0;
  }

  // The current page's size in points.
  void PageSize(double& width, double& height) const { doc_.page_size(doc_.self, current_, &width, &height); }

  // Device pixels per point for the current zoom and window size.
  double Scale() const {
    if (zoom_ == Zoom::Fixed) return scale_;
    double pw = 0, ph = 0;
    PageSize(pw, ph);
    // For a scroller of 1000 x 800 and a page of 595 x 842 points, w is 952 and h is 768. The
    // width alone allows 1.6 and the height 0.91, so FitWidth gives 1.6 and FitPage the smaller,
    // 0.91.
    const double w = gtk_widget_get_allocated_width(scroller_) - 2 * kPad - 16;
    const double h = gtk_widget_get_allocated_height(scroller_) - 2 * kPad;
    const double byWidth = w / pw;
    const double fit = zoom_ == Zoom::FitWidth ? byWidth : std::min(byWidth, h / ph);
    // Before the first real allocation the scroller is about a pixel wide and w is negative; the
    // floor keeps the scale positive.
    return std::max(0.05, fit);
  }

  // Turns the scale into the drawing area's size request, which decides what scrolls. A request of
  // 1 lets the area shrink to the view in that direction: FitPage asks for 1 x 1, FitWidth for the
  // sheet's height alone, Fixed for both sides.
  void UpdateSize() {
    const double s = Scale();
    double pw = 0, ph = 0;
    PageSize(pw, ph);
    const int w = static_cast<int>(std::ceil(pw * s + 2 * kPad));
    const int h = static_cast<int>(std::ceil(ph * s + 2 * kPad));
    int cw = 0, ch = 0;
    gtk_widget_get_size_request(area_, &cw, &ch);
    // In fit-page mode the sheet never needs scrolling.
    const int rw = zoom_ == Zoom::Fixed ? w : 1;
    const int rh = zoom_ == Zoom::FitPage ? 1 : h;
    // This also runs from "size-allocate", and setting a request queues another resize, so it is
    // set only when it differs; otherwise layout could keep triggering itself.
    if (cw != rw || ch != rh) gtk_widget_set_size_request(area_, rw, rh);
    // Queued even when the request is unchanged: in FitPage it stays 1 x 1 while the scale follows
    // the window.
    gtk_widget_queue_draw(area_);
  }

  void SetZoom(Zoom zoom, double scale) {
    zoom_ = zoom;
    // The scale matters in Fixed mode alone; for the fitting modes callers pass 1 and Scale
    // ignores it.
    scale_ = std::clamp(scale, 0.05, 16.0);
    UpdateSize();
  }

  // Starts from the scale now in effect, so leaving a fitting mode does not jump: a page fitted at
  // 0.91 zooms in to 1.14 and stays Fixed from there.
  void ZoomBy(double factor) { SetZoom(Zoom::Fixed, Scale() * factor); }

  void GoTo(int page) {
    // Callers pass current_ - 1 or current_ + 1 unchecked; past either end the page stays where it
    // is.
    current_ = std::clamp(page, 0, pages_ - 1);
    const std::string number = std::to_string(current_ + 1);
    // Written even when the page did not change, which is what replaces unusable text in the
    // entry.
    gtk_entry_set_text(GTK_ENTRY(entry_), number.c_str());
    const std::string text = texts::PageOf(current_ + 1, pages_);
    gtk_label_set_text(GTK_LABEL(label_), text.c_str());
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller_));
    // A page is shown from its top, whatever the scroll position on the one before.
    gtk_adjustment_set_value(v, gtk_adjustment_get_lower(v));
    UpdateSize();
  }

  // New pages keep the page number and the zoom the user was on; the page
  // number comes down only when the report got shorter.
  static gboolean OnRefresh(gpointer self) {
    auto* w = static_cast<PreviewWindow*>(self);
    // A message box the host shows while reading runs the loop: no second refresh inside the first.
    if (w->refreshing_ || !w->window_) return G_SOURCE_CONTINUE;
    w->refreshing_ = true;
    const char* status = nullptr;
    const int answer = w->doc_.refresh(w->doc_.self, &status);
    w->refreshing_ = false;
    // The loop may have run inside refresh and closed the window, so window_ is tested again
    // before any label is touched. An answer of 0 leaves the last status standing.
    if (answer == 0 || !w->window_) return G_SOURCE_CONTINUE;
    gtk_label_set_text(GTK_LABEL(w->followed_), status ? status : "");
    // The label is cut with an ellipsis when the bar is narrow; the tooltip carries the whole
    // text.
    gtk_widget_set_tooltip_text(w->followed_, status ? status : "");
    // A negative answer changes the status alone; pages and position stay.
    if (answer > 0) {
      w->pages_ = std::max(1, w->doc_.page_count(w->doc_.self));
      // On index 9 of 10 pages, a new count of 6 gives index 5, shown as 6. GoTo is not used here
      // because it would also scroll back to the top.
      w->current_ = std::clamp(w->current_, 0, w->pages_ - 1);
      gtk_entry_set_text(GTK_ENTRY(w->entry_), std::to_string(w->current_ + 1).c_str());
      gtk_label_set_text(GTK_LABEL(w->label_), texts::PageOf(w->current_ + 1, w->pages_).c_str());
      w->UpdateSize();
    }
    return G_SOURCE_CONTINUE;
  }

  // Asks which printer in the toolkit's print dialog, the report's own
  // preselected, and says in the bar that the job was handed over.
  void Print() {
    // Clears the message of an earlier job, so that a cancelled or failed print does not leave it
    // showing.
    gtk_label_set_text(GTK_LABEL(printed_), "");
    GtkWidget* dialog = gtk_print_unix_dialog_new(texts::kPrint, GTK_WINDOW(window_));
    gtk_widget_set_name(dialog, "virelo-print-dialog");
    const std::string preferred = doc_.printer(doc_.self);
    GtkPrintSettings* settings = gtk_print_settings_new();
    if (!preferred.empty()) gtk_print_settings_set_printer(settings, preferred.c_str());
    gtk_print_unix_dialog_set_settings(GTK_PRINT_UNIX_DIALOG(dialog), settings);
    // The dialog holds its own reference to the settings; this drops ours.
    g_object_unref(settings);
    std::string chosen;
    if (RunDialog(dialog) == GTK_RESPONSE_OK) {
      if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dialog))) {
        // Copied because the name belongs to the printer object, which may go with the dialog. Any
        // answer but OK leaves chosen empty, and nothing is printed.
        chosen = gtk_printer_get_name(printer);
      }
    }
    Destroy(dialog);
    if (chosen.empty()) return;
    const int job = doc_.print(doc_.self, chosen.c_str());
    // A job number of 0 still counts as handed over; a negative one leaves the label empty.
    if (job >= 0) gtk_label_set_text(GTK_LABEL(printed_), texts::JobHandedOver(job, chosen).c_str());
  }

  void SaveAs() {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(texts::kSaveAsPdf, GTK_WINDOW(window_),
                                                    GTK_FILE_CHOOSER_ACTION_SAVE, texts::kCancelButton,
                                                    GTK_RESPONSE_CANCEL, texts::kSaveButton, GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    const std::string name = title_.empty() ? std::string(texts::kDefaultFileName) : title_;
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), (name + ".pdf").c_str());
    if (RunDialog(dialog) == GTK_RESPONSE_ACCEPT) {
      // The name comes back allocated, or null when the choice has no local path, in which case
      // nothing is saved. It is copied and freed before the dialog goes, so the chooser is already
      // destroyed when save_as starts.
      if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
        const std::string path = file;
        g_free(file);
        Destroy(dialog);
        doc_.save_as(doc_.self, path.c_str());
        return;
      }
    }
    Destroy(dialog);
  }

  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
    auto* w = static_cast<PreviewWindow*>(self);
    // Asked again at each draw rather than stored, so the painted sheet matches the scroller's
    // present size in the fitting modes.
    const double s = w->Scale();
    const double width = gtk_widget_get_allocated_width(widget);
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_paint(cr);
    double pw = 0, ph = 0;
    w->PageSize(pw, ph);
    // Centres the sheet, but never closer to the left edge than the border: in an area 1000 wide a
    // sheet of 543 starts at 228.5, floored to 228 so that it begins on a whole pixel. A sheet too
    // wide to centre starts at 16.
    const double x = std::max(kPad, (width - pw * s) / 2);
    w->doc_.paint(w->doc_.self, w->current_, cr, std::floor(x), kPad, s);
    return TRUE;
  }

  static gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer self) {
    // Without Ctrl the event goes on to the scrolled window, which scrolls as usual.
    if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
    auto* w = static_cast<PreviewWindow*>(self);
    double dy = 0;
    if (event->direction == GDK_SCROLL_UP) dy = -1;
    if (event->direction == GDK_SCROLL_DOWN) dy = 1;
    if (event->direction == GDK_SCROLL_SMOOTH) dy = event->delta_y;
    // Only the sign counts: a smooth delta of -0.2 zooms in by a full step, just as a wheel click
    // does. Sideways scrolling leaves dy at 0 and is swallowed without zooming.
    if (dy != 0) w->ZoomBy(dy < 0 ? kZoomStep : 1 / kZoomStep);
    return TRUE;
  }

  // Returning TRUE keeps the key from the focused widget, so Home and End change the page even
  // while the entry has the focus; keys answered with FALSE, digits among them, go on to it.
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* w = static_cast<PreviewWindow*>(self);
    const bool control = event->state & GDK_CONTROL_MASK;
    switch (event->keyval) {
      case GDK_KEY_Escape: gtk_window_close(GTK_WINDOW(w->window_)); return TRUE;
      case GDK_KEY_Page_Down: w->GoTo(w->current_ + 1); return TRUE;
      case GDK_KEY_Page_Up: w->GoTo(w->current_ - 1); return TRUE;
      case GDK_KEY_Home: w->GoTo(0); return TRUE;
      case GDK_KEY_End: w->GoTo(w->pages_ - 1); return TRUE;
      // With or without Ctrl: page numbers never need these keys.
      case GDK_KEY_plus:
      case GDK_KEY_KP_Add:
      case GDK_KEY_equal: w->ZoomBy(kZoomStep); return TRUE;
      case GDK_KEY_minus:
      case GDK_KEY_KP_Subtract: w->ZoomBy(1 / kZoomStep); return TRUE;
      case GDK_KEY_0:
      case GDK_KEY_KP_0:
        // A plain 0 is typed into the page number.
        if (!control) return FALSE;
        w->SetZoom(Zoom::Fixed, ScreenScale());
        return TRUE;
      default: return FALSE;
    }
  }

  // Not a copy: the document must outlive this object.
  const VireloPreviewDocument& doc_;
  std::string title_;
  int pages_ = 1;
  // Counts from 0, as the document does; the entry and the label show it plus 1. Kept within
  // 0..pages_ - 1.
  int current_ = 0;
  Zoom zoom_ = Zoom::FitPage;
  double scale_ = 1;
  bool closed_ = false;
  // Set while the document's refresh runs, so that a timer tick from a nested loop returns at
  // once.
  bool refreshing_ = false;
  guint refresher_ = 0;
  // The window owns the widgets below, which are held without references and are valid only while
  // window_ is set.
  GtkWidget* window_ = nullptr;
  GtkWidget* scroller_ = nullptr;
  GtkWidget* area_ = nullptr;
  GtkWidget* entry_ = nullptr;
  GtkWidget* label_ = nullptr;
  GtkWidget* printed_ = nullptr;
  GtkWidget* followed_ = nullptr;
};

}  // namespace

void RunPreview(const char* title, const VireloPreviewDocument& document) {
  {
    // The inner block ends this object, and with it the refresh timer, before the display is
    // synced below.
    PreviewWindow window(document);
    // A null title becomes an empty one, for which Build shows the default title and SaveAs
    // suggests the default file name.
    window.Show(title ? title : "");
    // Dispatches the thread's events, the host's windows included, until the
    // preview is closed.
    while (!window.Closed() && !DisplayLost()) Iterate(true);
  }
  // Syncing waits for the server's reply, which a broken connection cannot give.
  if (DisplayLost()) return;
  // The window's destruction waits in the connection's buffer until the
  // loop runs again, which may be never: the host may go on without one, and
  // the closed window would stay on its screen.
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
}

}  // namespace virelo::modules::gtk
