/*
 * Builds the JavaScript that the studio page receives by filling placeholders in two script
 * templates held as raw strings. studioScriptSource puts the web channel's client, read once from
 * Qt's resources, ahead of the message script with the nonce in place of %1. That script queues
 * messages until the channel hands over the "studio" object, then posts each with the nonce, and
 * wraps fetch to report the count of POST requests in flight. studioSchemeScriptSource writes the
 * engine's and the wanted scheme names into the scheme script. studioSchemeCall later calls the
 * function that script defines, in its world, whenever the scheme changes.
 */
#include "FernholmApp/studio/StudioScript.h"

#include <QFile>

namespace fernholm {

namespace {

// The function-local static runs the lambda only on the first call, so the resource is read once
// per process and every later call returns the same string. A failed open is also kept: the
// warning is logged once and each later call gets an empty string. With no client, `new
// QWebChannel` in the message script throws inside its try, `studio` stays null, and the page's
// messages only pile up in its queue.
QString channelClient() {
    static const QString source = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("studio: the web channel's client script is missing; the page cannot report back");
            return QString();
        }
        // The resource is decoded as UTF-8; readAll gives the whole file, since the client must
        // arrive complete to define QWebChannel.
        return QString::fromUtf8(file.readAll());
    }();
    return source;
}

// Messages wait in `queue` until the channel has handed over the "studio" object; a message
// that cannot be sent is dropped, never an error in the page. The page posts documents through
// window.webkit.messageHandlers.studio.postMessage, the handler interface it is written for.
const char* const kStudioScript = R"JS(
(function () {
    'use strict';
    var nonce = '%1';
    var studio = null;
    var queue = [];
    function send(body) {
        if (studio === null) {
            queue.push(body);
            return;
        }
        try {
            studio.post(nonce, body);
        } catch (e) {
        }
    }
    try {
        new QWebChannel(qt.webChannelTransport, function (channel) {
            var waiting = queue;
            queue = [];
            studio = channel.objects.studio || null;
            if (studio !== null) {
                waiting.forEach(send);
            }
        });
    } catch (e) {
    }

    window.webkit = {messageHandlers: {studio: {postMessage: function (body) { send(body); }}}};

    var keptFetch = window.fetch;
    if (typeof keptFetch !== 'function') {
        return;
    }
    var inFlight = 0;
    window.fetch = function (resource, options) {
        var method = 'GET';
        if (options && options.method !== undefined && options.method !== null) {
            method = String(options.method).toUpperCase();
        }
        if (arguments.length < 2 || !options || method !== 'POST') {
            return keptFetch.apply(window, arguments);
        }
        inFlight += 1;
        send({busy: inFlight});
        var settled = function () {
            inFlight -= 1;
            send({busy: inFlight});
        };
        var request;
        try {
            request = keptFetch.apply(window, arguments);
        } catch (e) {
            settled();
            throw e;
        }
        return request.finally(settled);
    };
})();
)JS";

// Every change the script makes is undone when the document is brought back to the engine's
// scheme: the swapped media lists are remembered, and the override sheet is only switched off.
const char* const kSchemeScript = R"JS(
(function () {
    'use strict';
    var engine = '%1';
    var wanted = '%2';
    var other = {light: 'dark', dark: 'light'};
    var swapped = new WeakSet();
    var overrides = new WeakMap();
    var watching = false;
    var queued = false;

    function swap(text) {
        return text.replace(/(prefers-color-scheme\s*:\s*)(light|dark)/gi, function (all, name, value) {
            return name + other[value.toLowerCase()];
        });
    }
    function fixMedia(media, flip) {
        if (!media || swapped.has(media) === flip || !/prefers-color-scheme/i.test(media.mediaText)) {
            return;
        }
        media.mediaText = swap(media.mediaText);
        if (flip) {
            swapped.add(media);
        } else {
            swapped.delete(media);
        }
    }
    function fixRules(rules, flip) {
        for (var i = 0; i < rules.length; i++) {
            var rule = rules[i];
            fixMedia(rule.media, flip);
            if (rule.styleSheet) {
                fixSheet(rule.styleSheet, flip);
            }
            if (rule.cssRules) {
                fixRules(rule.cssRules, flip);
            }
        }
    }
    function fixSheet(sheet, flip) {
        fixMedia(sheet.media, flip);
        var rules = null;
        try {
            rules = sheet.cssRules;
        } catch (e) {
            // a sheet of another origin is out of reach
        }
        if (rules) {
            fixRules(rules, flip);
        }
    }
    // The page's own `color-scheme` decides whether it offers both schemes; the override only
    // picks between them, as the engine's preference would.
    function fixColorScheme(doc, flip) {
        var root = doc.documentElement;
        var sheet = overrides.get(doc);
        if (!root || (!sheet && !flip)) {
            return;
        }
        if (!sheet) {
            sheet = new doc.defaultView.CSSStyleSheet();
            overrides.set(doc, sheet);
        }
        if (doc.adoptedStyleSheets.indexOf(sheet) < 0) {
            doc.adoptedStyleSheets = doc.adoptedStyleSheets.concat([sheet]);
        }
        sheet.disabled = true;
        var offered = doc.defaultView.getComputedStyle(root).colorScheme || '';
        sheet.replaceSync(':root { color-scheme: ' + wanted + ' !important; }');
        sheet.disabled = !(flip && /\blight\b/.test(offered) && /\bdark\b/.test(offered));
    }
    function apply(doc) {
        var flip = wanted !== engine;
        for (var i = 0; i < doc.styleSheets.length; i++) {
            fixSheet(doc.styleSheets[i], flip);
        }
        fixColorScheme(doc, flip);
        var frames = doc.querySelectorAll('iframe, frame');
        for (var j = 0; j < frames.length; j++) {
            var inner = null;
            try {
                inner = frames[j].contentDocument;
            } catch (e) {
                // a frame of another origin is out of reach
            }
            if (inner) {
                apply(inner);
            }
        }
    }
    function applySoon() {
        if (!queued) {
            queued = true;
            Promise.resolve().then(function () {
                queued = false;
                apply(document);
            });
        }
    }
    // Style sheets come with the document and after it: looked at as they arrive.
    function watch() {
        if (watching) {
            return;
        }
        watching = true;
        document.addEventListener('DOMContentLoaded', applySoon);
        document.addEventListener('load', applySoon, true);
        new MutationObserver(function (records) {
            for (var i = 0; i < records.length; i++) {
                var added = records[i].addedNodes;
                for (var j = 0; j < added.length; j++) {
                    if (/^(STYLE|LINK|IFRAME|FRAME)$/.test(added[j].nodeName)) {
                        applySoon();
                        return;
                    }
                }
            }
        }).observe(document, {childList: true, subtree: true});
    }
    window.studioScheme = function (scheme) {
        wanted = scheme;
        if (wanted !== engine) {
            watch();
        }
        apply(document);
    };
    if (wanted !== engine) {
        watch();
        applySoon();
    }
})();
)JS";

// Any scheme other than dark maps to "light". The two names must be exactly the keys of the
// script's `other` table and the values its regular expressions look for.
QString schemeName(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace

// The two-argument arg() replaces %1 and %2 in a single pass, so a name written in cannot be
// substituted again. For example, engine light and wanted dark give `var engine = 'light'; var
// wanted = 'dark';`, so `flip` is true and the script starts watching and swapping at once; equal
// schemes leave the document untouched until studioScheme is called.
QString studioSchemeScriptSource(ColorScheme engine, ColorScheme wanted) {
    return QString::fromLatin1(kSchemeScript).arg(schemeName(engine), schemeName(wanted));
}

// The typeof guard makes the call a harmless false expression in a world where the scheme script
// never ran, for instance a document that loaded before the script was armed. Dark gives
// `studioScheme('dark')`.
QString studioSchemeCall(ColorScheme wanted) {
    return QStringLiteral("typeof studioScheme === 'function' && studioScheme('%1');").arg(schemeName(wanted));
}

// The client comes first because the message script constructs QWebChannel as soon as it runs. The
// newline keeps the client's last line from running into the opening parenthesis of the function.
// The nonce is written between single quotes as it stands, so it must hold no quote, backslash or
// line break for the script to parse; the template has no other percent placeholder.
QString studioScriptSource(const QString& nonce) {
    return channelClient() + QLatin1Char('\n') + QString::fromLatin1(kStudioScript).arg(nonce);
}

} // namespace fernholm
