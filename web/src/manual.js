// The user manual, one fixed fragment per language (section headings in the primary colour).

import { language_table } from './text.js';

const MANUAL_HEADING = '<h4 style="color:var(--primary); margin-bottom:-6px">';
function manual_fragment(intro, sections) {
  return (
    `<p>${intro}</p>` +
    sections.map(([heading, text]) => `${MANUAL_HEADING}${heading}</h4><p>${text}</p>`).join('')
  );
}

const MANUALS = {
  lt: manual_fragment(
    '<b>„Kelvora“</b> – privatus, šifruotas slaptažodžių seifas. Visi duomenys saugomi tik šiame kompiuteryje ir užšifruojami AES-256-GCM.',
    [
      [
        '1. Seifo sukūrimas / Atrakinimas',
        'Atidarykite esamą .kvl failą įvedę pagrindinį slaptažodį arba sukurkite naują seifą. Naujo seifo pagrindinis slaptažodis turi būti bent 14 simbolių.',
      ],
      [
        '2. Kategorijų valdymas',
        'Mygtukas „＋ Kategorija“ sukuria naują grupę. Spustelėję kategoriją dešiniuoju pelės klavišu, ją pervadinsite arba ištrinsite; trinant reikia pagrindinio slaptažodžio.',
      ],
      [
        '3. Įrašai ir Slaptažodžių Generatorius',
        'Naują įrašą pridėsite spaudę Ctrl + N arba mygtuką „Naujas įrašas“. Redaktoriaus mygtukas „⚄ Generuoti“ sukuria stiprų slaptažodį ir jį įterpia. Ištrinant įrašą prašoma pagrindinio slaptažodžio.',
      ],
      [
        '4. Paieška, Rūšiavimas ir Klavišai',
        'Ctrl + F pradeda paiešką. Viršutinėje juostoje įrašus surūšiuosite nuo A iki Z, naujausius viršuje ir kitaip.',
      ],
      [
        '5. Saugumas',
        'Po 5 minučių be veiklos seifas užsirakina pats. Kiekvienas išsaugojimas sukuria atsarginę kopiją „.kvl.bak“.',
      ],
    ],
  ),
  en: manual_fragment(
    '<b>“Kelvora”</b> is a private, encrypted password vault. All data stays on this computer and is encrypted with AES-256-GCM.',
    [
      [
        '1. Vault Creation / Unlocking',
        'Open an existing .kvl file with your master password, or create a new vault. A new vault needs a master password of at least 14 characters.',
      ],
      [
        '2. Category Management',
        'The “＋ Category” button creates a new group. Right-click a category to rename or delete it; deleting asks for the master password.',
      ],
      [
        '3. Entries &amp; Password Generator',
        'Press Ctrl + N or the “New Entry” button to add an entry. The editor’s “⚄ Generate” button creates a strong password and inserts it. Deleting an entry asks for the master password.',
      ],
      [
        '4. Search, Sorting &amp; Shortcuts',
        'Ctrl + F starts the search. The top bar sorts the entries: A-Z, newest first and so on.',
      ],
      [
        '5. Security &amp; Backups',
        'The vault locks itself after 5 minutes without activity. Every save also writes the backup “.kvl.bak”.',
      ],
    ],
  ),
  ru: manual_fragment(
    '<b>«Kelvora»</b> – личное зашифрованное хранилище паролей. Все данные хранятся только на этом компьютере и шифруются алгоритмом AES-256-GCM.',
    [
      [
        '1. Создание и разблокировка хранилища',
        'Откройте существующий файл .kvl, введя мастер-пароль, или создайте новое хранилище. Мастер-пароль нового хранилища должен содержать не менее 14 символов.',
      ],
      [
        '2. Управление категориями',
        'Кнопка «＋ Категория» создаёт новую группу. Щёлкните категорию правой кнопкой мыши, чтобы переименовать или удалить её; для удаления нужен мастер-пароль.',
      ],
      [
        '3. Записи и генератор паролей',
        'Новая запись добавляется сочетанием Ctrl + N или кнопкой «Новая запись». Кнопка редактора «⚄ Сгенерировать» создаёт надёжный пароль и вставляет его. При удалении записи запрашивается мастер-пароль.',
      ],
      [
        '4. Поиск, сортировка и клавиши',
        'Ctrl + F начинает поиск. На верхней панели записи сортируются: от А до Я, сначала новые и так далее.',
      ],
      [
        '5. Безопасность и резервные копии',
        'После 5 минут бездействия хранилище блокируется само. При каждом сохранении создаётся резервная копия «.kvl.bak».',
      ],
    ],
  ),
  de: manual_fragment(
    '<b>„Kelvora“</b> ist ein privater, verschlüsselter Passworttresor. Alle Daten bleiben auf diesem Computer und werden mit AES-256-GCM verschlüsselt.',
    [
      [
        '1. Tresor erstellen / entsperren',
        'Öffnen Sie eine vorhandene .kvl-Datei mit Ihrem Master-Passwort oder erstellen Sie einen neuen Tresor. Ein neuer Tresor braucht ein Master-Passwort mit mindestens 14 Zeichen.',
      ],
      [
        '2. Kategorien verwalten',
        'Die Schaltfläche „＋ Kategorie“ legt eine neue Gruppe an. Mit einem Rechtsklick auf eine Kategorie benennen Sie sie um oder löschen sie; zum Löschen ist das Master-Passwort nötig.',
      ],
      [
        '3. Einträge und Passwortgenerator',
        'Mit Strg + N oder der Schaltfläche „Neuer Eintrag“ fügen Sie einen Eintrag hinzu. Die Schaltfläche „⚄ Generieren“ im Editor erzeugt ein starkes Passwort und fügt es ein. Beim Löschen eines Eintrags wird das Master-Passwort abgefragt.',
      ],
      [
        '4. Suche, Sortierung und Tastenkürzel',
        'Strg + F startet die Suche. In der oberen Leiste sortieren Sie die Einträge: von A bis Z, neueste zuerst und so weiter.',
      ],
      [
        '5. Sicherheit und Sicherungen',
        'Nach 5 Minuten ohne Aktivität sperrt sich der Tresor selbst. Jedes Speichern legt zusätzlich die Sicherung „.kvl.bak“ an.',
      ],
    ],
  ),
  es: manual_fragment(
    '<b>«Kelvora»</b> es una bóveda de contraseñas privada y cifrada. Todos los datos se quedan en este equipo y se cifran con AES-256-GCM.',
    [
      [
        '1. Crear o desbloquear la bóveda',
        'Abra un archivo .kvl existente con su contraseña maestra o cree una bóveda nueva. Una bóveda nueva necesita una contraseña maestra de al menos 14 caracteres.',
      ],
      [
        '2. Gestión de categorías',
        'El botón «＋ Categoría» crea un grupo nuevo. Haga clic derecho en una categoría para cambiarle el nombre o eliminarla; para eliminarla se pide la contraseña maestra.',
      ],
      [
        '3. Entradas y generador de contraseñas',
        'Pulse Ctrl + N o el botón «Nueva entrada» para añadir una entrada. El botón «⚄ Generar» del editor crea una contraseña robusta y la inserta. Al eliminar una entrada se pide la contraseña maestra.',
      ],
      [
        '4. Búsqueda, orden y atajos',
        'Ctrl + F inicia la búsqueda. La barra superior ordena las entradas: de la A a la Z, las más recientes primero, etc.',
      ],
      [
        '5. Seguridad y copias de seguridad',
        'La bóveda se bloquea sola tras 5 minutos sin actividad. Cada vez que se guarda se crea también la copia de seguridad «.kvl.bak».',
      ],
    ],
  ),
  fr: manual_fragment(
    '<b>« Kelvora »</b> est un coffre-fort de mots de passe privé et chiffré. Toutes les données restent sur cet ordinateur et sont chiffrées avec AES-256-GCM.',
    [
      [
        '1. Création / déverrouillage du coffre',
        'Ouvrez un fichier .kvl existant avec votre mot de passe maître ou créez un nouveau coffre. Un nouveau coffre exige un mot de passe maître d’au moins 14 caractères.',
      ],
      [
        '2. Gestion des catégories',
        'Le bouton « ＋ Catégorie » crée un nouveau groupe. Un clic droit sur une catégorie permet de la renommer ou de la supprimer ; la suppression demande le mot de passe maître.',
      ],
      [
        '3. Entrées et générateur de mots de passe',
        'Appuyez sur Ctrl + N ou sur le bouton « Nouvelle entrée » pour ajouter une entrée. Le bouton « ⚄ Générer » de l’éditeur crée un mot de passe robuste et l’insère. La suppression d’une entrée demande le mot de passe maître.',
      ],
      [
        '4. Recherche, tri et raccourcis',
        'Ctrl + F lance la recherche. La barre du haut trie les entrées : de A à Z, les plus récentes d’abord, etc.',
      ],
      [
        '5. Sécurité et sauvegardes',
        'Le coffre se verrouille tout seul après 5 minutes sans activité. Chaque enregistrement crée aussi la sauvegarde « .kvl.bak ».',
      ],
    ],
  ),
};

export function manual_html(code) {
  return language_table(MANUALS, code);
}
