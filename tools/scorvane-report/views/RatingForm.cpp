/*
 * Writes the form for typing in a current rating, followed by the script that runs it. A submit
 * posts the mode and rating; a successful answer shows the undo button, and the text before its
 * first comma is kept as the stamp that taking the rating back sends along. The page is told by an
 * event only after a successful answer.
 */
#include "RatingForm.h"

#include "ReportTexts.h"
#include "SafeText.h"

namespace scorvane::report {
namespace {

// Posts the form as the server takes it; the answer is shown as text, never as markup.
constexpr std::string_view kScript = R"(<script>
(function () {
  var form = document.getElementById('rating-form');
  var answer = form.querySelector('.rating-answer');
  var undo = form.querySelector('.rating-undo');
  var last = null;
  function send(path, fields, done) {
    fetch(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded',
                 'X-Scorvane-Token': form.dataset.token },
      body: new URLSearchParams(fields).toString()
    })
      .then(function (response) {
        return response.text().then(function (text) { return { ok: response.ok, text: text }; });
      })
      .then(function (result) {
        answer.textContent = result.text;
        if (result.ok) {
          done(result.text);
          document.dispatchEvent(new CustomEvent('scorvane:ratings'));
        }
      })
      .catch(function () { answer.textContent = 'Scorvane is not answering.'; });
  }
  form.addEventListener('submit', function (event) {
    event.preventDefault();
    var fields = { mode: form.elements.mode.value, mmr: form.elements.mmr.value };
    send('/ratings', fields, function (line) {
      last = { stamp: line.split(',')[0], mode: fields.mode, mmr: fields.mmr };
      form.elements.mmr.value = '';
      undo.hidden = false;
    });
  });
  undo.addEventListener('click', function () {
    if (last) {
      send('/ratings/taken-back', last, function () { last = null; undo.hidden = true; });
    }
  });
})();
</script>
)";

} // namespace

std::string renderRatingForm(const std::vector<std::string>& modes, std::string_view token) {
    // The token travels as a data attribute, which the script reads at each post and sends as a
    // header, not as a form field.
    std::string out = "<form class=\"rating-form\" id=\"rating-form\" data-token=\"" +
                      htmlText(token) + "\">\n<label>My rating now <select name=\"mode\">";
    for (const auto& mode : modes) {
        // The value keeps the mode's exact name, even an empty one, while the label shows
        // modeName's wording for it. The first option is the one preselected.
        out += "<option value=\"" + htmlText(mode) + "\">" + htmlText(modeName(mode)) + "</option>";
    }
    out += "</select></label>\n"
           "<input name=\"mmr\" type=\"number\" min=\"0\" max=\"3000\" step=\"0.01\" "
           "inputmode=\"decimal\" required aria-label=\"MMR\">\n"
           "<button type=\"submit\">Keep</button>\n"
           "<button type=\"button\" class=\"rating-undo\" hidden>Take it back</button>\n"
           "<output class=\"rating-answer\" aria-live=\"polite\"></output>\n</form>\n";
    // The script looks up the form as soon as it runs, so it has to stand behind it.
    out += kScript;
    return out;
}

} // namespace scorvane::report
