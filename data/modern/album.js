// Keys and swipes for the album's pages. Every page works without it: the links it
// follows are the page's own.
(function () {
  "use strict";
  var doc = document;

  function follow(key) {
    var link = doc.querySelector('a[data-key="' + key + '"]');
    if (link) {
      location.href = link.href;
    }
  }

  doc.addEventListener("keydown", function (event) {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || event.defaultPrevented) {
      return;
    }
    if (event.key === "ArrowLeft" || event.key === "ArrowRight" || event.key === "Escape") {
      follow(event.key);
    }
  });

  // A swipe: mostly sideways, long enough, with one finger.
  var startX = null;
  var startY = 0;
  doc.addEventListener("touchstart", function (event) {
    startX = event.touches.length === 1 ? event.touches[0].clientX : null;
    startY = event.touches.length === 1 ? event.touches[0].clientY : 0;
  }, { passive: true });
  doc.addEventListener("touchend", function (event) {
    if (startX === null || event.changedTouches.length !== 1) {
      return;
    }
    var dx = event.changedTouches[0].clientX - startX;
    var dy = event.changedTouches[0].clientY - startY;
    startX = null;
    if (Math.abs(dx) > 60 && Math.abs(dx) > 2 * Math.abs(dy)) {
      follow(dx < 0 ? "ArrowRight" : "ArrowLeft");
    }
  }, { passive: true });

  // The next photo, fetched at the size the browser will pick for it, once this one is in.
  var next = doc.body.getAttribute("data-next-srcset");
  var shown = doc.querySelector(".stage img");
  if (next && shown) {
    var preload = function () {
      var image = new Image();
      image.sizes = doc.body.getAttribute("data-next-sizes") || shown.sizes;
      image.srcset = next;
    };
    if (shown.complete) {
      preload();
    } else {
      shown.addEventListener("load", preload);
    }
  }
})();
