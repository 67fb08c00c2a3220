// Keys, swipes and the photo page's tools (details, full screen, slideshow, zoom). Every
// page works without it: the links it follows are the page's own, and the tools it adds
// are not in the page without it.
(function () {
  "use strict";
  var doc = document;
  var SLIDE_MS = 5000;
  var SVG = {
    play: "M8 5v14l11-7z",
    pause: "M6 5h4v14H6zm8 0h4v14h-4z",
    full: "M4 4h6v2H6v4H4zm10 0h6v6h-2V6h-4zM4 14h2v4h4v2H4zm14 0h2v6h-6v-2h4z",
    plus: "M11 5h2v6h6v2h-6v6h-2v-6H5v-2h6z",
    minus: "M5 11h14v2H5z"
  };

  // In full screen or during a slideshow a new page would end the one and stop the
  // other; served over HTTP the next photo's page is fetched and put in place instead.
  var canSwap = /^https?:$/.test(location.protocol) && "fetch" in window && "DOMParser" in window;
  var playing = false;
  var timer = 0;
  var photo = null; // the photo page's parts, bound again after each swap

  function isFull() {
    return !!(doc.fullscreenElement || doc.webkitFullscreenElement);
  }

  function go(url, keepPlaying) {
    if (canSwap && photo && (isFull() || playing)) {
      swap(url);
    } else {
      location.href = url + (keepPlaying ? "#diaporama" : "");
    }
  }

  function follow(key) {
    var link = doc.querySelector('a[data-key="' + key + '"]');
    if (link) {
      go(link.href, playing && key === "ArrowRight");
    }
  }

  function swap(url) {
    fetch(url).then(function (response) {
      return response.ok ? response.text() : Promise.reject(response.status);
    }).then(function (text) {
      var next = new DOMParser().parseFromString(text, "text/html");
      var parts = [".bar", "main"];
      if (!parts.every(function (part) { return next.querySelector(part) && doc.querySelector(part); })) {
        throw new Error("page");
      }
      parts.forEach(function (part) {
        doc.querySelector(part).replaceWith(doc.importNode(next.querySelector(part), true));
      });
      ["data-next-srcset", "data-next-sizes"].forEach(function (name) {
        if (next.body.hasAttribute(name)) {
          doc.body.setAttribute(name, next.body.getAttribute(name));
        } else {
          doc.body.removeAttribute(name);
        }
      });
      doc.title = next.title;
      history.pushState(null, "", url);
      bindPhoto();
    }).catch(function () {
      location.href = url + (playing ? "#diaporama" : "");
    });
  }

  // A line read out by screen readers, not shown.
  var live = doc.createElement("p");
  live.className = "said";
  live.setAttribute("aria-live", "polite");
  doc.body.appendChild(live);
  function say(text) {
    live.textContent = text;
  }

  function button(label, icon, action) {
    var made = doc.createElement("button");
    made.type = "button";
    made.setAttribute("aria-label", label);
    made.title = label;
    made.innerHTML = '<svg viewBox="0 0 24 24" width="24" height="24" aria-hidden="true"><path d="' + icon + '"/></svg>';
    made.addEventListener("click", action);
    return made;
  }

  // ---- Slideshow ----
  function nextLink() {
    return doc.querySelector('a[rel="next"]');
  }

  function schedule() {
    clearTimeout(timer);
    if (!playing || doc.hidden || !photo) {
      return;
    }
    var shown = photo.image;
    var start = function () {
      clearTimeout(timer);
      timer = setTimeout(function () {
        var link = nextLink();
        if (link) {
          go(link.href, true);
        } else {
          setPlaying(false, "Fin du diaporama");
        }
      }, SLIDE_MS);
    };
    if (shown.complete) {
      start();
    } else {
      shown.addEventListener("load", start, { once: true });
      shown.addEventListener("error", start, { once: true });
    }
  }

  function setPlaying(on, text) {
    playing = on;
    if (photo) {
      photo.show.setAttribute("aria-pressed", on ? "true" : "false");
      photo.show.querySelector("path").setAttribute("d", on ? SVG.pause : SVG.play);
    }
    if (text) {
      say(text);
    }
    if (!on && location.hash === "#diaporama") {
      history.replaceState(null, "", location.pathname + location.search);
    }
    schedule();
  }

  function togglePlaying() {
    setPlaying(!playing, playing ? "Diaporama en pause" : "Diaporama : une photo toutes les 5 secondes");
  }

  // Any other touch, click, key or wheel pauses the slideshow: the person is looking.
  function interaction() {
    if (playing) {
      setPlaying(false, "Diaporama en pause");
    }
  }

  doc.addEventListener("visibilitychange", schedule);

  // ---- Full screen ----
  function toggleFull() {
    var root = doc.documentElement;
    if (isFull()) {
      (doc.exitFullscreen || doc.webkitExitFullscreen).call(doc);
    } else {
      var ask = root.requestFullscreen || root.webkitRequestFullscreen;
      var asked = ask && ask.call(root);
      if (asked && asked.catch) {
        asked.catch(function () { say("Plein écran refusé par le navigateur"); });
      }
    }
  }

  function fullChanged() {
    if (photo) {
      photo.full.setAttribute("aria-pressed", isFull() ? "true" : "false");
    }
    say(isFull() ? "Plein écran" : "Fin du plein écran");
  }
  doc.addEventListener("fullscreenchange", fullChanged);
  doc.addEventListener("webkitfullscreenchange", fullChanged);

  // ---- Zoom: up to the largest copy's own pixels, panned by drag ----
  var zoom = { scale: 1, x: 0, y: 0 };

  function largestScale() {
    var image = photo.image;
    var largest = parseInt(image.getAttribute("data-largest"), 10) || image.naturalWidth;
    var shown = image.clientWidth * (window.devicePixelRatio || 1);
    return shown > 0 ? Math.max(1, largest / shown) : 1;
  }

  function applyZoom(scale, atX, atY) {
    var image = photo.image;
    var w = image.clientWidth;
    var h = image.clientHeight;
    var most = largestScale();
    scale = Math.min(Math.max(scale, 1), most);
    if (atX === undefined) {
      atX = w / 2;
      atY = h / 2;
    }
    // The point under the finger or the pointer stays where it is.
    var x = atX - (atX - zoom.x) * scale / zoom.scale;
    var y = atY - (atY - zoom.y) * scale / zoom.scale;
    zoom.scale = scale;
    zoom.x = Math.min(0, Math.max(w - w * scale, x));
    zoom.y = Math.min(0, Math.max(h - h * scale, y));
    var zoomed = scale > 1.001;
    image.style.transform = zoomed ? "translate(" + zoom.x + "px," + zoom.y + "px) scale(" + scale + ")" : "";
    photo.view.classList.toggle("zoomed", zoomed);
    if (zoomed) {
      // The browser then takes the copy with the pixels the enlargement shows.
      image.sizes = Math.ceil(w * scale) + "px";
    }
    photo.zoomIn.disabled = scale >= most - 0.001;
    photo.zoomOut.disabled = !zoomed;
  }

  function zoomBy(factor, atX, atY) {
    var before = zoom.scale;
    applyZoom(zoom.scale * factor, atX, atY);
    if (zoom.scale !== before) {
      say("Zoom " + Math.round(zoom.scale * 100) + " %");
    } else if (factor > 1) {
      say("Taille réelle de la plus grande copie atteinte");
    }
  }

  function resetZoom() {
    if (zoom.scale > 1) {
      applyZoom(1);
      say("Zoom 100 %");
    }
  }

  function zoomed() {
    return zoom.scale > 1.001;
  }

  function local(event) {
    var box = photo.image.getBoundingClientRect();
    // The box is the transformed one: back to the photo's own place.
    return { x: event.clientX - box.left + zoom.x, y: event.clientY - box.top + zoom.y };
  }

  function bindGestures(view) {
    var drag = null;
    var pinch = null;
    var lastTap = 0;
    view.addEventListener("wheel", function (event) {
      if (!event.ctrlKey) {
        return;
      }
      event.preventDefault();
      var at = local(event);
      zoomBy(Math.exp(-event.deltaY / 300), at.x, at.y);
    }, { passive: false });
    view.addEventListener("dblclick", function (event) {
      var at = local(event);
      if (zoomed()) {
        resetZoom();
      } else {
        zoomBy(largestScale(), at.x, at.y);
      }
    });
    view.addEventListener("pointerdown", function (event) {
      if (zoomed() && event.isPrimary) {
        drag = { x: event.clientX - zoom.x, y: event.clientY - zoom.y };
        view.setPointerCapture(event.pointerId);
      }
    });
    view.addEventListener("pointermove", function (event) {
      if (drag && !pinch) {
        zoom.x = event.clientX - drag.x;
        zoom.y = event.clientY - drag.y;
        applyZoom(zoom.scale, 0, 0);
      }
    });
    var endDrag = function () { drag = null; };
    view.addEventListener("pointerup", endDrag);
    view.addEventListener("pointercancel", endDrag);
    view.addEventListener("touchstart", function (event) {
      if (event.touches.length === 2) {
        var a = event.touches[0];
        var b = event.touches[1];
        pinch = { distance: Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY), scale: zoom.scale };
      } else if (event.touches.length === 1) {
        // Two taps in a row: in to the copy's own pixels, or back.
        var now = Date.now();
        if (now - lastTap < 300) {
          event.preventDefault();
          var at = local(event.touches[0]);
          if (zoomed()) {
            resetZoom();
          } else {
            zoomBy(largestScale(), at.x, at.y);
          }
          lastTap = 0;
        } else {
          lastTap = now;
        }
      }
    }, { passive: false });
    view.addEventListener("touchmove", function (event) {
      if (pinch && event.touches.length === 2) {
        event.preventDefault();
        var a = event.touches[0];
        var b = event.touches[1];
        var at = local({ clientX: (a.clientX + b.clientX) / 2, clientY: (a.clientY + b.clientY) / 2 });
        var distance = Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY);
        applyZoom(pinch.scale * distance / pinch.distance, at.x, at.y);
      }
    }, { passive: false });
    view.addEventListener("touchend", function (event) {
      if (pinch && event.touches.length < 2) {
        pinch = null;
        say("Zoom " + Math.round(zoom.scale * 100) + " %");
      }
    });
  }

  // ---- The photo page ----
  function bindPhoto() {
    var image = doc.querySelector(".stage img");
    var line = doc.querySelector(".line");
    if (!image || !line) {
      photo = null;
      return;
    }
    zoom = { scale: 1, x: 0, y: 0 };
    var tools = doc.createElement("div");
    tools.className = "tools";
    photo = {
      image: image,
      view: image.parentElement,
      infos: doc.getElementById("infos"),
      zoomOut: button("Réduire (touche -)", SVG.minus, function () { zoomBy(1 / 1.5); }),
      zoomIn: button("Agrandir (touche +)", SVG.plus, function () { zoomBy(1.5); }),
      show: button("Diaporama (barre d'espace)", SVG.play, togglePlaying),
      full: button("Plein écran (touche f)", SVG.full, toggleFull)
    };
    photo.zoomOut.className = photo.zoomIn.className = "zoomkey";
    photo.zoomOut.disabled = true;
    photo.show.setAttribute("aria-pressed", playing ? "true" : "false");
    photo.show.querySelector("path").setAttribute("d", playing ? SVG.pause : SVG.play);
    photo.full.setAttribute("aria-pressed", isFull() ? "true" : "false");
    tools.appendChild(photo.zoomOut);
    tools.appendChild(photo.zoomIn);
    tools.appendChild(photo.show);
    var root = doc.documentElement;
    if (root.requestFullscreen || root.webkitRequestFullscreen) {
      tools.appendChild(photo.full);
    }
    line.insertBefore(tools, photo.infos || null);
    bindGestures(photo.view);
    preloadNext();
    schedule();
  }

  // The next photo, fetched at the size the browser will pick for it, once this one is in.
  function preloadNext() {
    var next = doc.body.getAttribute("data-next-srcset");
    var shown = photo.image;
    if (!next) {
      return;
    }
    var preload = function () {
      var image = new Image();
      image.sizes = doc.body.getAttribute("data-next-sizes") || shown.sizes;
      image.srcset = next;
    };
    if (shown.complete) {
      preload();
    } else {
      shown.addEventListener("load", preload, { once: true });
    }
  }

  function typing(target) {
    return target && /^(INPUT|TEXTAREA|SELECT|BUTTON|SUMMARY|A|AUDIO)$/.test(target.tagName);
  }

  function photoKey(event) {
    var key = event.key;
    if (key === " " && !typing(event.target)) {
      togglePlaying();
    } else if (key === "f" || key === "F") {
      toggleFull();
    } else if (key === "i" || key === "I") {
      if (photo.infos) {
        photo.infos.open = !photo.infos.open;
        say(photo.infos.open ? "Informations ouvertes" : "Informations fermées");
      }
    } else if (key === "+" || key === "=") {
      zoomBy(1.5);
    } else if (key === "-") {
      zoomBy(1 / 1.5);
    } else if (key === "Escape" && photo.infos && photo.infos.open) {
      photo.infos.open = false;
    } else if (key === "Escape" && zoomed()) {
      resetZoom();
    } else if (zoomed() && /^Arrow/.test(key)) {
      var step = 80;
      zoom.x += key === "ArrowLeft" ? step : key === "ArrowRight" ? -step : 0;
      zoom.y += key === "ArrowUp" ? step : key === "ArrowDown" ? -step : 0;
      applyZoom(zoom.scale, 0, 0);
    } else {
      return false;
    }
    return true;
  }

  doc.addEventListener("keydown", function (event) {
    if (event.altKey || event.ctrlKey || event.metaKey || event.defaultPrevented) {
      return;
    }
    if (photo && photoKey(event)) {
      event.preventDefault();
      if (event.key !== " ") {
        interaction();
      }
      return;
    }
    if (event.shiftKey) {
      return;
    }
    if (event.key === "ArrowLeft" || event.key === "ArrowRight" || event.key === "Escape") {
      if (event.key !== "ArrowRight") {
        interaction();
      }
      follow(event.key);
    }
  });

  doc.addEventListener("pointerdown", function (event) {
    if (photo && !photo.show.contains(event.target)) {
      interaction();
    }
  });
  doc.addEventListener("wheel", interaction, { passive: true });

  // The bar's links keep full screen and the slideshow going where a page can be fetched.
  doc.addEventListener("click", function (event) {
    var link = event.target.closest && event.target.closest(".bar a[rel]");
    if (link && canSwap && photo && isFull() && !event.ctrlKey && !event.metaKey && !event.shiftKey) {
      event.preventDefault();
      go(link.href, false);
    }
  });
  window.addEventListener("popstate", function () {
    location.reload();
  });

  // A swipe: mostly sideways, long enough, with one finger, on a photo not enlarged.
  var startX = null;
  var startY = 0;
  doc.addEventListener("touchstart", function (event) {
    startX = event.touches.length === 1 ? event.touches[0].clientX : null;
    startY = event.touches.length === 1 ? event.touches[0].clientY : 0;
  }, { passive: true });
  doc.addEventListener("touchmove", function (event) {
    if (event.touches.length > 1) {
      startX = null;
    }
  }, { passive: true });
  doc.addEventListener("touchend", function (event) {
    if (startX === null || event.changedTouches.length !== 1 || zoomed()) {
      startX = null;
      return;
    }
    var dx = event.changedTouches[0].clientX - startX;
    var dy = event.changedTouches[0].clientY - startY;
    startX = null;
    if (Math.abs(dx) > 60 && Math.abs(dx) > 2 * Math.abs(dy)) {
      follow(dx < 0 ? "ArrowRight" : "ArrowLeft");
    }
  }, { passive: true });

  bindPhoto();
  if (photo && location.hash === "#diaporama") {
    setPlaying(true, "Diaporama");
  }
})();
