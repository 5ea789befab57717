/*
 * Builds a GTK message dialog, runs it until it gets a response, then destroys it and handles the
 * events still pending, so that the box can leave the screen before the caller goes on.
 */
#include "webhost/gtk/error_dialog.hpp"

#include <gtk/gtk.h>

namespace ovd::webhost {

void show_error_dialog(const std::string& title, const std::string& summary, const std::string& details,
                       const std::string& close) {
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s", summary.c_str());
  // Passed as an argument to "%s", so a percent sign in the text is shown, not read as a format.
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", details.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), close.c_str(), GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // Its own loop: the program's has not started, and ends with this.
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace ovd::webhost
